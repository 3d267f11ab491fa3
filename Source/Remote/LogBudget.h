#pragma once

#include <chrono>
#include <cstddef>

namespace Corvane {

// How many bytes a source may still write to the log: a bucket that holds at most `capacity`
// bytes and refills at `refillPerSecond`. A line is written only when the bucket holds its size.
class LogBudget {
public:
    using Clock = std::chrono::steady_clock;

    LogBudget(std::size_t capacity, std::size_t refillPerSecond, Clock::time_point now = Clock::now());

    // Takes `bytes` from the bucket when it holds them; false (and nothing taken) otherwise.
    bool Take(std::size_t bytes, Clock::time_point now = Clock::now());

private:
    double mCapacity;
    double mRefillPerSecond;
    double mAvailable;
    Clock::time_point mLast;
};

}  // namespace Corvane
