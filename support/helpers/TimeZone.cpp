#include "support/helpers/TimeZone.h"

#include <utility>

namespace support::time {

TimeZone::TimeZone(std::string name) : name_(std::move(name)) {}

TimeZone TimeZone::utc() {
    return TimeZone("UTC");
}

TimeZone TimeZone::local() {
    return TimeZone("");
}

bool TimeZone::is_utc() const {
    return name_ == "UTC";
}

}  // namespace support::time
