#pragma once

#include <chrono>
#include <cstdint>
#include <ctime>

namespace support::time {

// One instant of the wall clock at microsecond resolution. Calendar fields are read and
// changed in UTC, at the resolution of whole seconds.
class TimePoint {
public:
    using Clock = std::chrono::system_clock;
    using Time = std::chrono::time_point<Clock, std::chrono::microseconds>;

    // The current time.
    TimePoint();
    // The epoch plus that many milliseconds.
    explicit TimePoint(std::int64_t milliseconds_since_epoch);
    explicit TimePoint(Time time);
    // Cut to whole microseconds (toward the past).
    explicit TimePoint(Clock::time_point time);

    Time get_time_point() const { return time_; }
    void set_time_point(Time time) { time_ = time; }

    // Whole milliseconds since the epoch, truncated toward zero.
    std::chrono::milliseconds milliseconds_since_epoch() const;

    // The millisecond within the second, 0..999.
    std::uint32_t get_milliseconds() const;
    // Replaces the millisecond within the second; 1000 and above move on past the second.
    void set_milliseconds(std::uint32_t milliseconds);

    int get_second() const;
    int get_minute() const;
    int get_hour() const;
    int get_day() const;
    int get_month() const;  // 1..12
    int get_year() const;   // full year

    // Each setter replaces one UTC field; out-of-range values are normalised (month 13 is
    // January of the next year). The fraction of the second is dropped.
    void set_second(int second);
    void set_minute(int minute);
    void set_hour(int hour);
    void set_day(int day);
    void set_month(int month);
    void set_year(int year);

    // Whole seconds since the epoch (toward the past).
    std::time_t seconds_since_epoch() const;

    friend bool operator==(const TimePoint& a, const TimePoint& b) { return a.time_ == b.time_; }
    friend auto operator<=>(const TimePoint& a, const TimePoint& b) { return a.time_ <=> b.time_; }

private:
    template <typename Change>
    void change_field(Change change);

    Time time_;
};

}  // namespace support::time
