#include "Source/Light/SyncLoopStatistics.h"

namespace Qir {

void SyncLoopStatistics::Reset(double slowThresholdSeconds) {
    std::lock_guard<std::mutex> guard(lock_);
    window_ = std::numeric_limits<std::uint64_t>::max();
    passCount_ = totalPasses_ = slowPasses_ = 0;
    totalSeconds_ = 0.0;
    slowThreshold_ = slowThresholdSeconds;
    name_.clear();
    passStart_ = std::chrono::steady_clock::now();
}

void SyncLoopStatistics::ZeroCounters(const std::string& name) {
    std::lock_guard<std::mutex> guard(lock_);
    passCount_ = totalPasses_ = slowPasses_ = 0;
    totalSeconds_ = 0.0;
    name_ = name;
}

void SyncLoopStatistics::BeginPass() {
    std::lock_guard<std::mutex> guard(lock_);
    passStart_ = std::chrono::steady_clock::now();
}

void SyncLoopStatistics::EndPass() {
    std::lock_guard<std::mutex> guard(lock_);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - passStart_).count();
    if (passCount_ == 0) {
        slowPasses_ = 0;
    }
    totalSeconds_ += seconds;
    ++passCount_;
    ++totalPasses_;
    if (seconds > slowThreshold_) {
        ++slowPasses_;
    }
    if (passCount_ >= window_) {
        passCount_ = 0;
        totalSeconds_ = 0.0;
    }
}

double SyncLoopStatistics::AverageFps() const {
    std::lock_guard<std::mutex> guard(lock_);
    return passCount_ == 0 || totalSeconds_ <= 0.0 ? 0.0 : static_cast<double>(passCount_) / totalSeconds_;
}

float SyncLoopStatistics::SlowdownRatio() const {
    std::lock_guard<std::mutex> guard(lock_);
    return totalPasses_ == 0 ? 0.0f : static_cast<float>(slowPasses_) / static_cast<float>(totalPasses_);
}

}  // namespace Qir
