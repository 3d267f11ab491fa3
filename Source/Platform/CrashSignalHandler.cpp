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

constexpr int kMaxFrames = 40;
// The handler's own frames and the kernel's return trampoline come before the faulting frame.
constexpr int kCapturedFrames = kMaxFrames + 8;
constexpr std::size_t kPathCapacity = 1024;
constexpr std::size_t kReasonCapacity = 2048;

// Prepared before any crash: the handler only reads these.
char gFolder[kPathCapacity] = {};
std::atomic<bool> gArmed{false};

// The crash reason, readable from the handler without allocation.
char gReason[kReasonCapacity] = {};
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

void WriteRawReport(int signalNumber, const siginfo_t* info, const ucontext_t* context) {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    const int fd = OpenRawReport(now);
    if (fd < 0) {
        return;
    }
    void* frames[kCapturedFrames];
    int count = backtrace(frames, kCapturedFrames);
    // Start at the faulting instruction when it is among the captured frames.
    const auto faultingPc = reinterpret_cast<void*>(context->uc_mcontext.gregs[REG_RIP]);
    const auto first = std::find(frames, frames + count, faultingPc);
    int start = first == frames + count ? 0 : static_cast<int>(first - frames);
    count = std::min(count - start, kMaxFrames);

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
            writer.Hex(reinterpret_cast<unsigned long long>(frames[start + i]));
            writer.Text("\n");
        }
        writer.Text("maps\n");
        CopyMemoryMap(writer);
    }
    fsync(fd);
    close(fd);
}

void OnCrashSignal(int signalNumber, siginfo_t* info, void* context) {
    if (gHandling.exchange(true)) {
        // Another thread is writing its report; the process ends when it re-raises.
        for (;;) {
            pause();
        }
    }
    if (gArmed.load()) {
        WriteRawReport(signalNumber, info, static_cast<ucontext_t*>(context));
    }
    gReasonLength.store(0);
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
    gReasonLength.store(length);
}

std::string CrashSignalHandler::GetReason() {
    std::lock_guard lock(gReasonMutex);
    return std::string(gReason, gReasonLength.load());
}

}  // namespace Util
