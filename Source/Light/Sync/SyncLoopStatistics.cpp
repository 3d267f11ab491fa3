#include "Source/Light/Sync/SyncLoopStatistics.h"

namespace Qir {

void SyncLoopStatistics::Reset(double slowThresholdSeconds) {
    std::lock_guard<std::mutex> guard(mLock);
    mWindow = std::numeric_limits<std::uint64_t>::max();
    mPassCount = mTotalPasses = mSlowPasses = 0;
    mTotalSeconds = 0.0;
    mSlowThreshold = slowThresholdSeconds;
    mName.clear();
    mPassStart = std::chrono::steady_clock::now();
}

void SyncLoopStatistics::ZeroCounters(const std::string& name) {
    std::lock_guard<std::mutex> guard(mLock);
    mPassCount = mTotalPasses = mSlowPasses = 0;
    mTotalSeconds = 0.0;
    mName = name;
}

void SyncLoopStatistics::BeginPass() {
    std::lock_guard<std::mutex> guard(mLock);
    mPassStart = std::chrono::steady_clock::now();
}

void SyncLoopStatistics::EndPass() {
    std::lock_guard<std::mutex> guard(mLock);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - mPassStart).count();
    if (mPassCount == 0) {
        mSlowPasses = 0;
    }
    mTotalSeconds += seconds;
    ++mPassCount;
    ++mTotalPasses;
    if (seconds > mSlowThreshold) {
        ++mSlowPasses;
    }
    if (mPassCount >= mWindow) {
        mPassCount = 0;
        mTotalSeconds = 0.0;
    }
}

double SyncLoopStatistics::AverageFps() const {
    std::lock_guard<std::mutex> guard(mLock);
    return mPassCount == 0 || mTotalSeconds <= 0.0 ? 0.0 : static_cast<double>(mPassCount) / mTotalSeconds;
}

float SyncLoopStatistics::SlowdownRatio() const {
    std::lock_guard<std::mutex> guard(mLock);
    return mTotalPasses == 0 ? 0.0f : static_cast<float>(mSlowPasses) / static_cast<float>(mTotalPasses);
}

}  // namespace Qir
