#pragma once

#include <cstdio>
#include <string>

namespace Util {

// The application log: log.txt in the data folder, with log.old.txt holding the previous
// mebibyte. Every entry is prefixed with the seconds since logging was enabled ("%013f: ") and
// written with one open, write and close under one process-wide lock, so entries from different
// threads never interleave and a rotation happens once. Callers start messages with their origin
// and end them with "\n".

// printf-style; formats into 2048 bytes (longer messages are cut to 2047), appends the text to
// the file and prints it to standard output. Does nothing while logging is disabled.
void Log(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Same as Log.
void Print(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Enabling prepares the log (paths, a session header, a new time base); disabling only drops
// later messages. The program wires this to its "LoggingEnabled" setting.
void EnableLogging(bool enable);
// Keeps the messages logged from now on while logging is off, so that what happens before the
// setting is known is not lost: the next EnableLogging(true) writes them after its session header,
// EnableLogging(false) drops them. Either ends the keeping. At most 256 messages are kept.
void KeepLogUntilEnabled();
bool IsLoggingEnabled();
// Full path of log.txt; empty before logging was first enabled.
std::string GetLogFilePath();

// Appends one prefixed entry to the file only (no standard output, the switch is not consulted),
// once the log has been prepared.
void WriteToLogFile(const std::string& text);
void WriteToLogFile(const std::wstring& text);
// log.txt after the rotation check, opened for appending (or emptied after a rotation); null
// when it cannot be opened or the log was never prepared. The caller closes it.
FILE* OpenLogFile();

// The entry prefix for an elapsed time in seconds: "%013f: ", never cut.
std::string FormatLogPrefix(double elapsedSeconds);

}  // namespace Util
