#pragma once

#include <csignal>
#include <cstddef>
#include <cstdint>
#include <string>

namespace Util {

// The in-process half of crash reporting. On a fatal signal it writes a raw report (signal,
// time, crash reason, the faulting thread's return addresses and a copy of /proc/self/maps)
// into the armed folder, hands the crash to the crash hook, and lets the signal take its default
// course; everything inside the handler uses only async-signal-safe calls. The readable pending
// report is worked out from the raw one at the next start.
// SIGINT, SIGTERM and SIGHUP are not crashes and are left alone.
class CrashSignalHandler {
public:
    // Signals treated as crashes.
    static constexpr int kSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP};
    static constexpr int kMaxFrames = 40;

    // Called inside the signal handler with the frames' symbol lines (the format of
    // CrashReport::SymbolLines, so the same crash gives the same lines in every run), their
    // signature hash and the signal. It must itself be async-signal-safe.
    using Hook = void (*)(char** symbolLines, int count, uint64_t signatureHash, int signalNumber);
    // The signature hash over the bytes of CrashReport::SignatureText; must be async-signal-safe.
    using Hash = uint64_t (*)(const char* data, std::size_t length);

    // Both may be null (no hook; signature 0).
    static void SetHook(Hook hook, Hash hash);

    // Prepares the folder raw reports go to (created by the caller). Without a folder the
    // handler writes nothing but still re-raises.
    static void Arm(const std::string& rawReportFolder);
    // Registers the handler for the crash signals and gives the calling thread an alternate stack.
    static void Install();
    // Restores the default action of the crash signals.
    static void Uninstall();

    // The text recorded with the next crash; an empty or null text clears it. The handler clears
    // it after use.
    static void SetReason(const char* reason);
    static std::string GetReason();
    // The crash reason as the handler holds it (never null); for use inside the hook.
    static const char* ReasonInHandler();
};

}  // namespace Util
