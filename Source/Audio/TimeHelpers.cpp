#include "Source/Audio/TimeHelpers.h"

namespace Util {
namespace {

std::int64_t ReadClockMs(clockid_t clock) {
    timespec now{};
    clock_gettime(clock, &now);
    return static_cast<std::int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

}  // namespace

char* FormatCTime(char* buffer, unsigned /*size*/, const time_t* time) {
    return ctime_r(time, buffer);
}

std::int64_t GetTimeMs() {
    return ReadClockMs(CLOCK_REALTIME);
}

void FormatLocalTime(char* buffer, unsigned size, const char* format) {
    time_t now = time(nullptr);
    const tm* local = localtime(&now);
    if (local == nullptr || size == 0) {
        return;
    }
    strftime(buffer, size, format, local);
}

std::int64_t GetMonotonicTimeMs() {
    return ReadClockMs(CLOCK_MONOTONIC);
}

}  // namespace Util
