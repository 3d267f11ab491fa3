#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace Util {

// Crash reporting over the program's own handler. A fatal signal (SIGSEGV, SIGBUS, SIGFPE,
// SIGILL, SIGABRT, SIGTRAP) hands the crash to the crash callback from inside the signal handler
// and leaves a raw report in "<data folder>/crashes/new"; the next StartCrashReporter turns that
// into a pending report "<data folder>/crashes/pending/<uuid>.crash" with module offsets and the
// stack signature. SIGINT, SIGTERM and SIGHUP are an ordinary quit, not a crash (see
// QuitSignalHandler).

// (symbol lines, their count, signature hash, signal number, null, crash reason, empty text).
// Runs inside the signal handler, on the crashing thread: only async-signal-safe calls.
using CrashCallback = int (*)(char** symbolLines, int count, uint64_t signatureHash, int signalNumber, void* context,
                              const char* crashReason, const char* extra);
using SignalCallback = void (*)(char** symbolLines, int count, uint64_t signatureHash, int signalNumber);
// The 64-bit hash of the signature text's bytes: the program passes the configuration file's
// hash. Called inside the signal handler too: it must not allocate or lock.
using CrashSignatureHash = uint64_t (*)(const char* data, std::size_t length);

// Set before StartCrashReporter; without one, signatures are reported as 0.
void SetCrashSignatureHash(CrashSignatureHash hash);

// Opens the report folder, arms the signal handler with the callback and turns the raw reports of
// earlier runs into pending ones (their crashes reached the callback when they happened). Logs
// and does nothing else when the folder cannot be made.
void StartCrashReporter(CrashCallback callback);
// The text recorded with the next crash (an uncaught exception's message).
void SetCrashReason(const char* reason);
// Nothing to do on this platform.
void GenerateAppDiagnostic(const std::wstring& programName, const std::wstring& version);
// Path of the newest pending report, or empty.
std::string GetPendingCrashReport();
void DeletePendingCrashReports();
// Keeps the callback, which the crash handler calls, and registers the handler.
void InstallSignalHandler(SignalCallback callback);

}  // namespace Util
