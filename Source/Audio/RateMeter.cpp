#include "Source/Audio/RateMeter.h"

namespace Util {

RateMeter::RateMeter(std::uint64_t window, double expectedIntervalSeconds, std::string name)
    : window(window),
      expectedInterval(expectedIntervalSeconds),
      name(std::move(name)),
      last(std::chrono::steady_clock::now()) {}

void RateMeter::Reset(Clock::time_point now) {
    count = 0;
    total = 0;
    late = 0;
    sum = 0.0;
    last = now;
}

void RateMeter::RecordEvent(Clock::time_point now) {
    const double interval =
        static_cast<double>(std::chrono::duration_cast<std::chrono::nanoseconds>(now - last).count()) / 1e9;
    if (count == 0) {
        late = 0;
    }
    sum += interval;
    ++count;
    ++total;
    if (interval > expectedInterval) {
        ++late;
    }
    if (count >= window) {
        count = 0;
        sum = 0.0;
    }
    last = now;
}

double RateMeter::Rate() const {
    if (count == 0 || sum <= 0.0) {
        return 0.0;
    }
    return static_cast<double>(count) / sum;
}

float RateMeter::LateShare() const {
    if (total == 0) {
        return 0.0f;
    }
    return static_cast<float>(late) / static_cast<float>(total);
}

}  // namespace Util
