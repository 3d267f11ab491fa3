#include "support/helpers/Calendar.h"

namespace support::time {

// Constant-initialised, so conversions made during static initialisation find it ready.
constinit std::mutex calendar_mutex;

namespace {
std::tm copy_or_zero(const std::tm* record) {
    return record != nullptr ? *record : std::tm{};
}
}  // namespace

std::tm gmtime_locked(std::time_t time) {
    std::tm record;
    std::lock_guard lock(calendar_mutex);
    return copy_or_zero(::gmtime_r(&time, &record));
}

// The reentrant form reads the zone settings once (and again after tzset()); the plain
// localtime() would look at the zone file again on every call, which costs a system call
// per log line.
std::tm localtime_locked(std::time_t time) {
    std::tm record;
    std::lock_guard lock(calendar_mutex);
    return copy_or_zero(::localtime_r(&time, &record));
}

std::time_t timegm_locked(std::tm& record) {
    std::lock_guard lock(calendar_mutex);
    return ::timegm(&record);
}

std::time_t mktime_locked(std::tm& record) {
    std::lock_guard lock(calendar_mutex);
    return std::mktime(&record);
}

}  // namespace support::time
