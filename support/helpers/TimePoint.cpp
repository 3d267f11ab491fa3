#include "support/helpers/TimePoint.h"

#include <cerrno>

#include "support/helpers/Calendar.h"

namespace support::time {

using std::chrono::duration_cast;
using std::chrono::floor;
using std::chrono::microseconds;
using std::chrono::milliseconds;
using std::chrono::seconds;

TimePoint::TimePoint() : TimePoint(Clock::now()) {}

TimePoint::TimePoint(std::int64_t milliseconds_since_epoch) : time_(Time(milliseconds(milliseconds_since_epoch))) {}

TimePoint::TimePoint(Time time) : time_(time) {}

TimePoint::TimePoint(Clock::time_point time) : time_(floor<microseconds>(time)) {}

milliseconds TimePoint::milliseconds_since_epoch() const {
    return duration_cast<milliseconds>(time_.time_since_epoch());
}

std::uint32_t TimePoint::get_milliseconds() const {
    // Floor so that times before the epoch also give 0..999.
    const auto whole_ms = floor<milliseconds>(time_.time_since_epoch());
    const auto within = whole_ms - floor<seconds>(whole_ms);
    return static_cast<std::uint32_t>(within.count());
}

void TimePoint::set_milliseconds(std::uint32_t value) {
    time_ -= milliseconds(get_milliseconds());
    time_ += milliseconds(value);
}

std::time_t TimePoint::seconds_since_epoch() const {
    return static_cast<std::time_t>(floor<seconds>(time_.time_since_epoch()).count());
}

int TimePoint::get_second() const {
    return gmtime_locked(seconds_since_epoch()).tm_sec;
}
int TimePoint::get_minute() const {
    return gmtime_locked(seconds_since_epoch()).tm_min;
}
int TimePoint::get_hour() const {
    return gmtime_locked(seconds_since_epoch()).tm_hour;
}
int TimePoint::get_day() const {
    return gmtime_locked(seconds_since_epoch()).tm_mday;
}
int TimePoint::get_month() const {
    return gmtime_locked(seconds_since_epoch()).tm_mon + 1;
}
int TimePoint::get_year() const {
    return gmtime_locked(seconds_since_epoch()).tm_year + 1900;
}

template <typename Change>
void TimePoint::change_field(Change change) {
    std::tm record = gmtime_locked(seconds_since_epoch());
    change(record);
    errno = 0;
    const std::time_t result = timegm_locked(record);
    // -1 is also the valid second before the epoch; only an overflow leaves the time as it was.
    if (result == static_cast<std::time_t>(-1) && errno == EOVERFLOW) {
        return;
    }
    time_ = Time(seconds(result));
}

void TimePoint::set_second(int value) {
    change_field([value](std::tm& r) { r.tm_sec = value; });
}
void TimePoint::set_minute(int value) {
    change_field([value](std::tm& r) { r.tm_min = value; });
}
void TimePoint::set_hour(int value) {
    change_field([value](std::tm& r) { r.tm_hour = value; });
}
void TimePoint::set_day(int value) {
    change_field([value](std::tm& r) { r.tm_mday = value; });
}
void TimePoint::set_month(int value) {
    change_field([value](std::tm& r) { r.tm_mon = value - 1; });
}
void TimePoint::set_year(int value) {
    change_field([value](std::tm& r) { r.tm_year = value - 1900; });
}

}  // namespace support::time
