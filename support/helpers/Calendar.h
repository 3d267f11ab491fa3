#pragma once

#include <ctime>
#include <mutex>

namespace support::time {

// Serialises the C library's calendar conversions, which share static state.
// A leaf lock: taken for one C library call and the copy of its result only.
extern std::mutex calendar_mutex;

// Broken-down UTC time; every field zero when the time cannot be converted.
std::tm gmtime_locked(std::time_t time);
// Broken-down local time; every field zero when the time cannot be converted.
std::tm localtime_locked(std::time_t time);
// Seconds since the epoch of a UTC record, normalising the record in place; -1 on failure.
std::time_t timegm_locked(std::tm& record);
// Seconds since the epoch of a local-time record, normalising the record in place; -1 on failure.
std::time_t mktime_locked(std::tm& record);

}  // namespace support::time
