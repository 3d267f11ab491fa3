#include "Source/Platform/Log.h"

#include "Source/Platform/Files.h"
#include "Source/Platform/Folders.h"
#include "Source/Platform/TextConversions.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdarg>
#include <ctime>
#include <mutex>
#include <utility>
#include <vector>

namespace Util {
namespace {

constexpr const char* logFileName = "log.txt";
constexpr const char* oldLogFileName = "log.old.txt";
constexpr std::size_t formatBufferSize = 2048;
constexpr int64_t rotationThreshold = 0x100000;
constexpr std::size_t keptMessageLimit = 256;

using Clock = std::chrono::steady_clock;

struct LogState {
    std::atomic<bool> enabled{false};
    // Guards everything below, and every rotation, open and write of the file.
    std::mutex mutex;
    std::string logPath;
    std::string oldLogPath;
    bool fileReady = false;
    Clock::time_point timeBase = Clock::now();
    // Messages logged while off, between KeepLogUntilEnabled and the next EnableLogging.
    bool keeping = false;
    std::vector<std::string> kept;
};

LogState& State() {
    static LogState state;
    return state;
}

// Runs at load so that elapsed times before the first preparation count from then.
const bool stateMadeAtLoad = (State(), true);

// Rotates a full log.txt into log.old.txt (the copy keeps the mode) and opens log.txt, readable
// by the owner only, also when an older run left it readable by others; the caller holds the lock.
FILE* OpenWithRotation(const LogState& state) {
    chmod(state.logPath.c_str(), 0600);
    const bool rotate = GetFileSize(state.logPath) >= rotationThreshold;
    if (rotate) {
        CopyFile(state.logPath, state.oldLogPath, false);
    }
    const int descriptor =
        open(state.logPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | (rotate ? O_TRUNC : O_APPEND), 0600);
    if (descriptor < 0) {
        return nullptr;
    }
    FILE* file = fdopen(descriptor, rotate ? "w+" : "a+");
    if (file == nullptr) {
        close(descriptor);
    }
    return file;
}

std::string SessionHeader() {
    const std::time_t now = std::time(nullptr);
    char timeText[250] = {};
    if (ctime_r(&now, timeText) == nullptr) {
        timeText[0] = '\n';
    }
    return "\n\n" + std::string(20, '-') + " New log at " + timeText + "\n\n";
}

void AppendEntry(const std::string& text) {
    LogState& state = State();
    std::lock_guard<std::mutex> lock(state.mutex);
    if (!state.fileReady) {
        return;
    }
    FILE* file = OpenWithRotation(state);
    if (file == nullptr) {
        return;
    }
    const std::chrono::duration<double> elapsed = Clock::now() - state.timeBase;
    const std::string prefix = FormatLogPrefix(elapsed.count());
    std::fwrite(prefix.data(), 1, prefix.size(), file);
    std::fwrite(text.data(), 1, text.size(), file);
    std::fclose(file);
}

void Keep(const char* format, va_list arguments) {
    LogState& state = State();
    std::lock_guard<std::mutex> lock(state.mutex);
    if (!state.keeping || state.kept.size() >= keptMessageLimit) {
        return;
    }
    char buffer[formatBufferSize] = {};
    std::vsnprintf(buffer, sizeof(buffer), format, arguments);
    state.kept.emplace_back(buffer);
}

void Write(const std::string& text) {
    AppendEntry(text);
    std::printf("%s", text.c_str());
}

void LogFormatted(const char* format, va_list arguments) {
    if (!State().enabled.load(std::memory_order_acquire)) {
        Keep(format, arguments);
        return;
    }
    char buffer[formatBufferSize] = {};
    std::vsnprintf(buffer, sizeof(buffer), format, arguments);
    Write(buffer);
}

std::vector<std::string> TakeKept() {
    LogState& state = State();
    std::lock_guard<std::mutex> lock(state.mutex);
    state.keeping = false;
    return std::exchange(state.kept, {});
}

}  // namespace

void Log(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    LogFormatted(format, arguments);
    va_end(arguments);
}

void Print(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    LogFormatted(format, arguments);
    va_end(arguments);
}

void EnableLogging(bool enable) {
    LogState& state = State();
    if (!enable) {
        state.enabled.store(false, std::memory_order_release);
        TakeKept();
        return;
    }
    {
        std::lock_guard<std::mutex> lock(state.mutex);
        const std::string folder = GetAppDataFolder() + "/";
        state.logPath = folder + logFileName;
        state.oldLogPath = folder + oldLogFileName;
        if (FILE* file = OpenWithRotation(state)) {
            const std::string header = SessionHeader();
            std::fwrite(header.data(), 1, header.size(), file);
            std::fclose(file);
        }
        state.fileReady = true;
        state.timeBase = Clock::now();
    }
    for (const std::string& message : TakeKept()) {
        Write(message);
    }
    state.enabled.store(true, std::memory_order_release);
}

void KeepLogUntilEnabled() {
    LogState& state = State();
    std::lock_guard<std::mutex> lock(state.mutex);
    state.keeping = true;
}

bool IsLoggingEnabled() {
    return State().enabled.load(std::memory_order_acquire);
}

std::string GetLogFilePath() {
    LogState& state = State();
    std::lock_guard<std::mutex> lock(state.mutex);
    return state.logPath;
}

void WriteToLogFile(const std::string& text) {
    AppendEntry(text);
}

void WriteToLogFile(const std::wstring& text) {
    AppendEntry(ToUtf8(text));
}

FILE* OpenLogFile() {
    LogState& state = State();
    std::lock_guard<std::mutex> lock(state.mutex);
    if (state.logPath.empty()) {
        return nullptr;
    }
    return OpenWithRotation(state);
}

std::string FormatLogPrefix(double elapsedSeconds) {
    // Six digits before the point fill the 13 characters; later times simply grow the prefix.
    char prefix[64] = {};
    const int length = std::snprintf(prefix, sizeof(prefix), "%013f: ", elapsedSeconds);
    return std::string(prefix, length > 0 ? static_cast<std::size_t>(length) : 0);
}

}  // namespace Util
