#pragma once

#include <string>

namespace support::time {

// UTC or local time, carried as a name: exactly "UTC" selects UTC, any other name
// (the empty one included) the process's local time zone.
class TimeZone {
public:
    explicit TimeZone(std::string name);

    static TimeZone utc();
    static TimeZone local();

    const std::string& get_name() const { return name_; }
    bool is_utc() const;

private:
    std::string name_;
};

}  // namespace support::time
