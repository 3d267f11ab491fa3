#pragma once

#include <cstdint>
#include <ctime>

namespace Util {

// Writes the C library's fixed date text of *time (24 characters, newline, zero) into buffer; the
// buffer must hold at least 26 bytes. The size is not used.
char* FormatCTime(char* buffer, unsigned size, const time_t* time);
// Milliseconds since the Unix epoch from the real-time clock.
std::int64_t GetTimeMs();
// Formats the current local time with strftime into buffer, at most size bytes.
void FormatLocalTime(char* buffer, unsigned size, const char* format);
// Milliseconds of the monotonic clock; only differences mean anything.
std::int64_t GetMonotonicTimeMs();

}  // namespace Util
