#include "Source/Analytics/CrashMarker.h"

#include "Source/Platform/Folders.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <iterator>

namespace Analytics {

std::atomic<uint64_t> g_sessionId{0};
std::atomic<uint64_t> g_lastEventTime{0};

namespace {

constexpr size_t kPathBufferSize = 1024;
char g_markerPath[kPathBufferSize] = {};

void DoNothing(const char* const*, size_t, uint64_t, int32_t, uint64_t, const char*, const char*) {}

std::atomic<CrashHook> g_hook{&DoNothing};

size_t Length(const char* text) {
    size_t length = 0;
    if (text != nullptr) {
        while (text[length] != '\0')
            ++length;
    }
    return length;
}

void WriteAll(int fd, const void* data, size_t size) {
    const char* bytes = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t written = ::write(fd, bytes, size);
        if (written <= 0)
            return;
        bytes += written;
        size -= static_cast<size_t>(written);
    }
}

void SetMarkerPath() {
    const std::string path = Util::GetAppDataFolder() + "/crash";
    // A path that does not fit leaves the recorder without a file rather than with a cut one.
    if (path.size() < kPathBufferSize) {
        std::memcpy(g_markerPath, path.c_str(), path.size() + 1);
    } else {
        g_markerPath[0] = '\0';
    }
}

}  // namespace

void InstallCrashHandler() {
    SetMarkerPath();
    g_hook = &RecordCrash;
}

void PauseCrashHook() {
    g_hook = &DoNothing;
}

void ResumeCrashHook() {
    InstallCrashHandler();
}

std::string GetCrashMarkerPath() {
    return g_markerPath;
}

void CallCrashHook(const char* const* lines, size_t count, uint64_t signature, int32_t signal, uint64_t baseAddress,
                   const char* reason, const char* dumpPath) {
    g_hook.load()(lines, count, signature, signal, baseAddress, reason, dumpPath);
}

void RecordCrash(const char* const* lines, size_t count, uint64_t signature, int32_t signal, uint64_t baseAddress,
                 const char* reason, const char* dumpPath) {
    if (g_markerPath[0] == '\0')
        return;
    const int fd = ::open(g_markerPath, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return;
    const uint64_t session = g_sessionId.load(std::memory_order_relaxed);
    const uint64_t lastTime = g_lastEventTime.load(std::memory_order_relaxed);
    const uint64_t pathLength = Length(dumpPath);
    WriteAll(fd, &session, sizeof(session));
    WriteAll(fd, &lastTime, sizeof(lastTime));
    WriteAll(fd, &signature, sizeof(signature));
    WriteAll(fd, &signal, sizeof(signal));
    WriteAll(fd, &baseAddress, sizeof(baseAddress));
    WriteAll(fd, &pathLength, sizeof(pathLength));
    WriteAll(fd, dumpPath, pathLength);
    WriteAll(fd, reason, Length(reason));
    WriteAll(fd, "\n", 1);
    for (size_t i = 0; i < count; ++i) {
        const size_t length = Length(lines[i]);
        WriteAll(fd, lines[i], length);
        if (length == 0 || lines[i][length - 1] != '\n')
            WriteAll(fd, "\n", 1);
    }
    ::close(fd);
}

bool ReadCrashReport(const std::string& path, CrashReport& report) {
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return false;
    uint64_t pathLength = 0;
    auto read = [&file](void* target, size_t size) {
        file.read(static_cast<char*>(target), static_cast<std::streamsize>(size));
        return static_cast<size_t>(file.gcount()) == size;
    };
    if (!read(&report.sessionId, 8) || !read(&report.lastEventTime, 8) || !read(&report.signature, 8) ||
        !read(&report.signal, 4) || !read(&report.baseAddress, 8) || !read(&pathLength, 8)) {
        return false;
    }
    if (pathLength > Util::GetMaxPathLength())
        return false;
    report.dumpPath.assign(static_cast<size_t>(pathLength), '\0');
    if (pathLength > 0 && !read(report.dumpPath.data(), static_cast<size_t>(pathLength)))
        return false;
    report.trace.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    return true;
}

}  // namespace Analytics
