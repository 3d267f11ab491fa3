#include "Source/Platform/CrashSignalHandler.h"

#include "Source/Platform/SignalAlternateStack.h"

#include <execinfo.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/ucontext.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>

namespace Util {
namespace {

constexpr int kMaxFrames = CrashSignalHandler::kMaxFrames;
// The handler's own frames and the kernel's return trampoline come before the faulting frame.
constexpr int kCapturedFrames = kMaxFrames + 8;
constexpr std::size_t kPathCapacity = 1024;
constexpr std::size_t kReasonCapacity = 2048;
constexpr std::size_t kNameCapacity = 96;
constexpr std::size_t kLineCapacity = kNameCapacity + 64;
constexpr std::size_t kMapLineCapacity = 1024;

// Prepared before any crash: the handler only reads these.
char gFolder[kPathCapacity] = {};
std::atomic<bool> gArmed{false};
std::atomic<CrashSignalHandler::Hook> gHook{nullptr};
std::atomic<CrashSignalHandler::Hash> gHash{nullptr};

// The crash reason, readable from the handler without allocation; always NUL-terminated.
char gReason[kReasonCapacity + 1] = {};
std::atomic<std::size_t> gReasonLength{0};
std::mutex gReasonMutex;
std::string gReasonText;

std::atomic<bool> gHandling{false};

// Writes the decimal digits of `value` to `out` (room for 20 needed), without allocating, so that
// the signal handler may use it; returns how many it wrote.
std::size_t WriteDecimal(unsigned long long value, char* out) {
    char reversed[24];
    int count = 0;
    do {
        reversed[count++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0);
    std::size_t written = 0;
    while (count > 0) {
        out[written++] = reversed[--count];
    }
    return written;
}

// Minimal async-signal-safe text output into a fixed buffer.
class RawWriter {
public:
    explicit RawWriter(int fd) : mFd(fd) {}
    ~RawWriter() { Flush(); }

    void Text(const char* text) { Bytes(text, std::strlen(text)); }
    void Bytes(const char* data, std::size_t length) {
        for (std::size_t i = 0; i < length; ++i) {
            if (mUsed == sizeof(mBuffer)) {
                Flush();
            }
            mBuffer[mUsed++] = data[i];
        }
    }
    void Decimal(unsigned long long value) {
        char digits[24];
        Bytes(digits, WriteDecimal(value, digits));
    }
    void Hex(unsigned long long value) {
        static const char kDigits[] = "0123456789abcdef";
        char digits[16];
        int count = 0;
        do {
            digits[count++] = kDigits[value & 0xF];
            value >>= 4;
        } while (value != 0);
        Text("0x");
        while (count > 0) {
            Bytes(&digits[--count], 1);
        }
    }
    void Flush() {
        std::size_t done = 0;
        while (done < mUsed) {
            const ssize_t written = write(mFd, mBuffer + done, mUsed - done);
            if (written <= 0) {
                break;
            }
            done += static_cast<std::size_t>(written);
        }
        mUsed = 0;
    }

private:
    int mFd;
    char mBuffer[512];
    std::size_t mUsed = 0;
};

// "<folder>/<seconds>-<nanoseconds>-<pid>.raw"
int OpenRawReport(const timespec& now) {
    char path[kPathCapacity + 64];
    std::size_t length = std::strlen(gFolder);
    std::memcpy(path, gFolder, length);
    auto append = [&](unsigned long long value) { length += WriteDecimal(value, path + length); };
    path[length++] = '/';
    append(static_cast<unsigned long long>(now.tv_sec));
    path[length++] = '-';
    append(static_cast<unsigned long long>(now.tv_nsec));
    path[length++] = '-';
    append(static_cast<unsigned long long>(getpid()));
    std::memcpy(path + length, ".raw", 5);
    return open(path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
}

void CopyMemoryMap(RawWriter& writer) {
    const int maps = open("/proc/self/maps", O_RDONLY | O_CLOEXEC);
    if (maps < 0) {
        return;
    }
    char chunk[512];
    ssize_t got = 0;
    while ((got = read(maps, chunk, sizeof(chunk))) > 0) {
        writer.Bytes(chunk, static_cast<std::size_t>(got));
    }
    close(maps);
}

// The faulting thread's return addresses, starting at the faulting instruction when it is among
// the captured frames; returns how many it stored (at most kMaxFrames).
int CaptureFrames(const ucontext_t* context, void** out) {
    void* frames[kCapturedFrames];
    int count = backtrace(frames, kCapturedFrames);
    const auto faultingPc = reinterpret_cast<void*>(context->uc_mcontext.gregs[REG_RIP]);
    const auto first = std::find(frames, frames + count, faultingPc);
    const int start = first == frames + count ? 0 : static_cast<int>(first - frames);
    count = std::min(count - start, kMaxFrames);
    for (int i = 0; i < count; ++i) {
        out[i] = frames[start + i];
    }
    return count;
}

void WriteRawReport(int signalNumber, const siginfo_t* info, void* const* frames, int count) {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    const int fd = OpenRawReport(now);
    if (fd < 0) {
        return;
    }
    {
        RawWriter writer(fd);
        writer.Text("signal ");
        writer.Decimal(static_cast<unsigned>(signalNumber));
        writer.Text("\ncode ");
        writer.Decimal(static_cast<unsigned>(info != nullptr ? info->si_code : 0));
        writer.Text("\naddress ");
        writer.Hex(reinterpret_cast<unsigned long long>(info != nullptr ? info->si_addr : nullptr));
        writer.Text("\ntime ");
        writer.Decimal(static_cast<unsigned long long>(now.tv_sec));
        writer.Text("\nreason ");
        writer.Decimal(gReasonLength.load());
        writer.Text("\n");
        writer.Bytes(gReason, gReasonLength.load());
        writer.Text("\n");
        for (int i = 0; i < count; ++i) {
            writer.Text("pc ");
            writer.Hex(reinterpret_cast<unsigned long long>(frames[i]));
            writer.Text("\n");
        }
        writer.Text("maps\n");
        CopyMemoryMap(writer);
    }
    fsync(fd);
    close(fd);
}

// The module of each frame, found by reading /proc/self/maps line by line without allocating.
struct FrameModule {
    bool found = false;
    char name[kNameCapacity] = {};
    unsigned long long offset = 0;
};

// Parses "start-end perms offset dev inode path" as CrashReport reads it back; false for lines
// without a path (anonymous mappings).
bool ParseMapLine(const char* line, unsigned long long& start, unsigned long long& end, unsigned long long& fileOffset,
                  const char*& path) {
    auto hex = [&line](unsigned long long& value) {
        int digits = 0;
        value = 0;
        for (;; ++line, ++digits) {
            const char c = *line;
            const int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
            if (digit < 0) {
                return digits > 0;
            }
            value = value * 16 + static_cast<unsigned>(digit);
        }
    };
    auto skipField = [&line] {
        while (*line != '\0' && *line != ' ')
            ++line;
        while (*line == ' ')
            ++line;
    };
    if (!hex(start) || *line++ != '-' || !hex(end) || *line++ != ' ') {
        return false;
    }
    skipField();  // perms
    if (!hex(fileOffset) || *line != ' ') {
        return false;
    }
    while (*line == ' ')
        ++line;
    skipField();  // device
    skipField();  // inode
    path = line;
    return *line != '\0';
}

void FindModules(void* const* frames, int count, FrameModule* modules) {
    const int maps = open("/proc/self/maps", O_RDONLY | O_CLOEXEC);
    if (maps < 0) {
        return;
    }
    char chunk[512];
    char line[kMapLineCapacity];
    std::size_t used = 0;
    auto handleLine = [&] {
        line[used] = '\0';
        unsigned long long start = 0, end = 0, fileOffset = 0;
        const char* path = nullptr;
        if (!ParseMapLine(line, start, end, fileOffset, path)) {
            return;
        }
        const char* name = std::strrchr(path, '/');
        name = name != nullptr ? name + 1 : path;
        for (int i = 0; i < count; ++i) {
            const auto pc = reinterpret_cast<unsigned long long>(frames[i]);
            if (modules[i].found || pc < start || pc >= end) {
                continue;
            }
            modules[i].found = true;
            modules[i].offset = pc - start + fileOffset;
            std::size_t length = 0;
            for (; name[length] != '\0' && length + 1 < kNameCapacity; ++length) {
                // The image name is one field of the symbol line.
                modules[i].name[length] = name[length] == ' ' ? '_' : name[length];
            }
            modules[i].name[length] = '\0';
            if (length == 0) {
                modules[i].name[0] = '?';
                modules[i].name[1] = '\0';
            }
        }
    };
    ssize_t got = 0;
    while ((got = read(maps, chunk, sizeof(chunk))) > 0) {
        for (ssize_t i = 0; i < got; ++i) {
            if (chunk[i] == '\n') {
                handleLine();
                used = 0;
            } else if (used + 1 < sizeof(line)) {
                line[used++] = chunk[i];
            }
        }
    }
    if (used > 0) {
        handleLine();
    }
    close(maps);
}

// A growing text in a fixed buffer; what does not fit is dropped.
class FixedText {
public:
    FixedText(char* buffer, std::size_t capacity) : mBuffer(buffer), mCapacity(capacity) { mBuffer[0] = '\0'; }
    void Text(const char* text) {
        while (*text != '\0')
            Char(*text++);
    }
    void Char(char c) {
        if (mUsed + 1 < mCapacity) {
            mBuffer[mUsed++] = c;
            mBuffer[mUsed] = '\0';
        }
    }
    void PadTo(std::size_t width) {
        while (mUsed < width)
            Char(' ');
    }
    void Decimal(unsigned long long value) {
        char digits[24];
        const std::size_t count = WriteDecimal(value, digits);
        for (std::size_t i = 0; i < count; ++i)
            Char(digits[i]);
    }
    void Hex16(unsigned long long value) {
        static const char kDigits[] = "0123456789abcdef";
        for (int shift = 60; shift >= 0; shift -= 4)
            Char(kDigits[(value >> shift) & 0xF]);
    }
    std::size_t Length() const { return mUsed; }

private:
    char* mBuffer;
    std::size_t mCapacity;
    std::size_t mUsed = 0;
};

char gLines[kMaxFrames][kLineCapacity];
char* gLinePointers[kMaxFrames];
char gSignature[kMaxFrames * kLineCapacity];
FrameModule gModules[kMaxFrames];

// "index module 0xaddress + offset", the index and the module padded as CrashReport pads them.
void CallHook(CrashSignalHandler::Hook hook, int signalNumber, void* const* frames, int count) {
    FindModules(frames, count, gModules);
    FixedText signature(gSignature, sizeof(gSignature));
    for (int i = 0; i < count; ++i) {
        const auto pc = reinterpret_cast<unsigned long long>(frames[i]);
        const char* name = gModules[i].found ? gModules[i].name : "?";
        const unsigned long long offset = gModules[i].found ? gModules[i].offset : pc;
        FixedText line(gLines[i], kLineCapacity);
        line.Decimal(static_cast<unsigned long long>(i));
        line.PadTo(3);
        line.Char(' ');
        line.Text(name);
        line.PadTo(std::max<std::size_t>(line.Length(), 4 + 30));
        line.Text(" 0x");
        line.Hex16(pc);
        line.Text(" + ");
        line.Decimal(offset);
        gLinePointers[i] = gLines[i];
        signature.Text(name);
        signature.Text("+ ");
        signature.Decimal(offset);
    }
    const CrashSignalHandler::Hash hash = gHash.load();
    const uint64_t signatureHash = hash != nullptr ? hash(gSignature, signature.Length()) : 0;
    hook(gLinePointers, count, signatureHash, signalNumber);
}

void OnCrashSignal(int signalNumber, siginfo_t* info, void* context) {
    if (gHandling.exchange(true)) {
        // Another thread is writing its report; the process ends when it re-raises.
        for (;;) {
            pause();
        }
    }
    void* frames[kMaxFrames];
    const int count = CaptureFrames(static_cast<ucontext_t*>(context), frames);
    if (gArmed.load()) {
        WriteRawReport(signalNumber, info, frames, count);
    }
    if (const CrashSignalHandler::Hook hook = gHook.load()) {
        CallHook(hook, signalNumber, frames, count);
    }
    gReasonLength.store(0);
    gReason[0] = '\0';
    signal(signalNumber, SIG_DFL);
    raise(signalNumber);
}

}  // namespace

void CrashSignalHandler::Arm(const std::string& rawReportFolder) {
    gArmed.store(false);
    const std::size_t length = std::min(rawReportFolder.size(), kPathCapacity - 1);
    std::memcpy(gFolder, rawReportFolder.data(), length);
    gFolder[length] = '\0';
    gArmed.store(length > 0 && length == rawReportFolder.size());
}

void CrashSignalHandler::SetHook(Hook hook, Hash hash) {
    gHash.store(hash);
    gHook.store(hook);
}

void CrashSignalHandler::Install() {
    // The first backtrace loads the unwinder, which allocates: never let that happen in the handler.
    void* warmUp[1];
    backtrace(warmUp, 1);
    InstallSignalAlternateStack();

    struct sigaction action {};
    action.sa_sigaction = OnCrashSignal;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    for (int signalNumber : kSignals) {
        sigaction(signalNumber, &action, nullptr);
    }
}

void CrashSignalHandler::Uninstall() {
    for (int signalNumber : kSignals) {
        signal(signalNumber, SIG_DFL);
    }
}

void CrashSignalHandler::SetReason(const char* reason) {
    std::lock_guard lock(gReasonMutex);
    gReasonText = reason != nullptr ? reason : "";
    gReasonLength.store(0);
    const std::size_t length = std::min(gReasonText.size(), kReasonCapacity);
    std::memcpy(gReason, gReasonText.data(), length);
    gReason[length] = '\0';
    gReasonLength.store(length);
}

const char* CrashSignalHandler::ReasonInHandler() {
    return gReason;
}

std::string CrashSignalHandler::GetReason() {
    std::lock_guard lock(gReasonMutex);
    return std::string(gReason, gReasonLength.load());
}

}  // namespace Util
