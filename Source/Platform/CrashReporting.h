#pragma once

#include <cstdint>
#include <string>

namespace Util {

// Crash reporting over the program's own handler. A fatal signal (SIGSEGV, SIGBUS, SIGFPE,
// SIGILL, SIGABRT, SIGTRAP) leaves a raw report in "<data folder>/crashes/new"; the next
// StartCrashReporter turns it into a pending report "<data folder>/crashes/pending/<uuid>.crash"
// with module offsets and the stack signature, and hands the crash to the crash callback.
// SIGINT and SIGTERM are an ordinary quit, not a crash (see QuitSignalHandler).

// (symbol lines, their count, signature hash, signal number, null, crash reason, empty text)
using CrashCallback = int (*)(char** symbolLines, int count, uint64_t signatureHash, int signalNumber,
                              void* context, const std::string* crashReason, const std::string* extra);
using SignalCallback = void (*)(char** symbolLines, int count, uint64_t signatureHash, int signalNumber);
// The 64-bit string hash of the signature text: the program passes the configuration file's hash.
using CrashSignatureHash = uint64_t (*)(const std::string& text);

// Set before StartCrashReporter; without one, signatures are reported as 0.
void SetCrashSignatureHash(CrashSignatureHash hash);

// Opens the report folder, arms the signal handler and delivers the crashes of earlier runs to
// the callback (on the calling thread). Logs and does nothing else when the folder cannot be made.
void StartCrashReporter(CrashCallback callback);
// The text recorded with the next crash (an uncaught exception's message).
void SetCrashReason(const char* reason);
// Nothing to do on this platform.
void GenerateAppDiagnostic(const std::wstring& programName, const std::wstring& version);
// Path of the newest pending report, or empty.
std::string GetPendingCrashReport();
void DeletePendingCrashReports();
// Keeps the callback and registers the crash handler.
void InstallSignalHandler(SignalCallback callback);
void CallSignalCallback(char** symbolLines, int count, uint64_t signatureHash, int signalNumber);

}  // namespace Util
