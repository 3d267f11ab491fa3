#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>

namespace Analytics {

// The run's identities that the crash marker records; written by the client, read by the crash
// recorder inside a signal handler (lock-free atomics).
extern std::atomic<uint64_t> g_sessionId;
extern std::atomic<uint64_t> g_lastEventTime;

// The crash hook's signature: backtrace lines and their count, crash signature, signal number,
// base address, crash reason, crash-dump path.
using CrashHook = void (*)(const char* const* lines, size_t count, uint64_t signature, int32_t signal,
                           uint64_t baseAddress, const char* reason, const char* dumpPath);

// Points the crash hook at the recorder and sets the marker path (<data folder>/crash).
void InstallCrashHandler();
// Forwards to the current hook; the crash handler of the platform calls this.
void CallCrashHook(const char* const* lines, size_t count, uint64_t signature, int32_t signal, uint64_t baseAddress,
                   const char* reason, const char* dumpPath);
// Pauses the hook (it then does nothing) or points it at the recorder again.
void PauseCrashHook();
void ResumeCrashHook();
std::string GetCrashMarkerPath();

// Writes the crash marker. Async-signal-safe: only open, write and close on a fixed path buffer;
// it allocates nothing and takes no lock.
void RecordCrash(const char* const* lines, size_t count, uint64_t signature, int32_t signal, uint64_t baseAddress,
                 const char* reason, const char* dumpPath);

// A crash marker as read back at the next start.
struct CrashReport {
    uint64_t sessionId = 0;
    uint64_t lastEventTime = 0;
    uint64_t signature = 0;
    int32_t signal = 0;
    uint64_t baseAddress = 0;
    std::string dumpPath;
    std::string trace;  // reason, line feed, backtrace lines
};

// False when the marker is missing, truncated or names a path longer than the limit.
bool ReadCrashReport(const std::string& path, CrashReport& report);

}  // namespace Analytics
