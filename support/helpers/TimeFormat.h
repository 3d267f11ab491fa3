#pragma once

#include <memory>
#include <string>

#include "support/helpers/TimePoint.h"
#include "support/helpers/TimeZone.h"

namespace support::time {

// A strftime/strptime pattern that turns a TimePoint into text and back, in UTC or local time.
// Only whole seconds are formatted and parsed.
class TimeFormat {
public:
    TimeFormat();
    explicit TimeFormat(std::string pattern);

    const std::string& get_pattern() const { return pattern_; }
    void set_pattern(std::string pattern);

    // At most 49 characters; a text that would be longer gives the empty text.
    std::string format(const TimePoint& time, const TimeZone& zone) const;
    std::string format_utc(const TimePoint& time) const;

    // None when the text does not match the pattern, names a year before 1970 or cannot be
    // turned into a time. Characters after the matched part are ignored.
    std::unique_ptr<TimePoint> parse(const std::string& text, const TimeZone& zone) const;
    std::unique_ptr<TimePoint> parse_utc(const std::string& text) const;

private:
    std::string format_record(const std::tm& record) const;
    bool read_record(const std::string& text, std::tm& record) const;

    std::string pattern_;
};

}  // namespace support::time
