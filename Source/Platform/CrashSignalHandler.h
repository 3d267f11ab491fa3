#pragma once

#include <csignal>
#include <string>

namespace Util {

// The in-process half of crash reporting. On a fatal signal it writes a raw report (signal,
// time, crash reason, the faulting thread's return addresses and a copy of /proc/self/maps)
// into the armed folder, using only async-signal-safe calls, then lets the signal take its
// default course. Module offsets and the signature are worked out at the next start.
// SIGINT and SIGTERM are not crashes and are left alone.
class CrashSignalHandler {
public:
    // Signals treated as crashes.
    static constexpr int kSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP};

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
};

}  // namespace Util
