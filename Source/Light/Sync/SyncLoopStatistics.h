#pragma once

#include <chrono>
#include <cstdint>
#include <limits>
#include <mutex>
#include <string>

namespace Qir {

// Timing of a synchroniser's passes: the average rate and the share of passes slower than the
// slow threshold. Safe to read from any thread while the measuring thread adds passes.
class SyncLoopStatistics {
public:
    void Reset(double slowThresholdSeconds);
    void ZeroCounters(const std::string& name);
    void BeginPass();
    void EndPass();
    double AverageFps() const;
    float SlowdownRatio() const;

private:
    mutable std::mutex mLock;
    std::uint64_t mPassCount = 0;
    std::uint64_t mTotalPasses = 0;
    std::uint64_t mSlowPasses = 0;
    double mTotalSeconds = 0.0;
    double mSlowThreshold = 1.0 / 48.0;
    std::string mName;
    std::chrono::steady_clock::time_point mPassStart = std::chrono::steady_clock::now();
    std::uint64_t mWindow = std::numeric_limits<std::uint64_t>::max();
};

}  // namespace Qir
