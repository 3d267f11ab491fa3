#include "support/helpers/TimeFormat.h"

#include <ctime>
#include <utility>

#include "support/helpers/Calendar.h"

namespace support::time {

namespace {
constexpr std::size_t format_buffer_size = 50;
constexpr int first_year_field = 70;  // 1970, counted from 1900

std::unique_ptr<TimePoint> time_point_from_seconds(std::time_t seconds) {
    return std::make_unique<TimePoint>(TimePoint::Time(std::chrono::seconds(seconds)));
}
}  // namespace

TimeFormat::TimeFormat() : pattern_("%Y-%m-%dT%H:%M:%S") {}

TimeFormat::TimeFormat(std::string pattern) : pattern_(std::move(pattern)) {}

void TimeFormat::set_pattern(std::string pattern) {
    pattern_ = std::move(pattern);
}

std::string TimeFormat::format(const TimePoint& time, const TimeZone& zone) const {
    if (zone.is_utc()) {
        return format_utc(time);
    }
    return format_record(localtime_locked(time.seconds_since_epoch()));
}

std::string TimeFormat::format_utc(const TimePoint& time) const {
    return format_record(gmtime_locked(time.seconds_since_epoch()));
}

std::string TimeFormat::format_record(const std::tm& record) const {
    char buffer[format_buffer_size];
    // strftime gives 0 (and leaves the buffer undefined) when the text does not fit.
    const std::size_t length = std::strftime(buffer, sizeof buffer, pattern_.c_str(), &record);
    return std::string(buffer, length);
}

bool TimeFormat::read_record(const std::string& text, std::tm& record) const {
    record = std::tm{};
    if (::strptime(text.c_str(), pattern_.c_str(), &record) == nullptr) {
        return false;
    }
    return record.tm_year >= first_year_field;
}

std::unique_ptr<TimePoint> TimeFormat::parse(const std::string& text, const TimeZone& zone) const {
    if (zone.is_utc()) {
        return parse_utc(text);
    }
    std::tm record;
    if (!read_record(text, record)) {
        return nullptr;
    }
    record.tm_isdst = -1;
    const std::time_t seconds = mktime_locked(record);
    if (seconds == static_cast<std::time_t>(-1)) {
        return nullptr;
    }
    return time_point_from_seconds(seconds);
}

std::unique_ptr<TimePoint> TimeFormat::parse_utc(const std::string& text) const {
    std::tm record;
    if (!read_record(text, record)) {
        return nullptr;
    }
    const std::time_t seconds = timegm_locked(record);
    if (seconds == static_cast<std::time_t>(-1)) {
        return nullptr;
    }
    return time_point_from_seconds(seconds);
}

}  // namespace support::time
