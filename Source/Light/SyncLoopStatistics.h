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
    mutable std::mutex lock_;
    std::uint64_t passCount_ = 0;
    std::uint64_t totalPasses_ = 0;
    std::uint64_t slowPasses_ = 0;
    double totalSeconds_ = 0.0;
    double slowThreshold_ = 1.0 / 48.0;
    std::string name_;
    std::chrono::steady_clock::time_point passStart_ = std::chrono::steady_clock::now();
    std::uint64_t window_ = std::numeric_limits<std::uint64_t>::max();
};

}  // namespace Qir
