#include "Source/Audio/RateMeter.h"

namespace Util {

RateMeter::RateMeter(std::uint64_t window, double expectedIntervalSeconds, std::string name)
    : mWindow(window),
      mExpectedInterval(expectedIntervalSeconds),
      mName(std::move(name)),
      mLast(std::chrono::steady_clock::now()) {}

void RateMeter::Reset(Clock::time_point now) {
    mCount = 0;
    mTotal = 0;
    mLate = 0;
    mSum = 0.0;
    mLast = now;
}

void RateMeter::RecordEvent(Clock::time_point now) {
    const double interval =
        static_cast<double>(std::chrono::duration_cast<std::chrono::nanoseconds>(now - mLast).count()) / 1e9;
    if (mCount == 0) {
        mLate = 0;
    }
    mSum += interval;
    ++mCount;
    ++mTotal;
    if (interval > mExpectedInterval) {
        ++mLate;
    }
    if (mCount >= mWindow) {
        mCount = 0;
        mSum = 0.0;
    }
    mLast = now;
}

double RateMeter::Rate() const {
    if (mCount == 0 || mSum <= 0.0) {
        return 0.0;
    }
    return static_cast<double>(mCount) / mSum;
}

float RateMeter::LateShare() const {
    if (mTotal == 0) {
        return 0.0f;
    }
    return static_cast<float>(mLate) / static_cast<float>(mTotal);
}

}  // namespace Util
