#pragma once

#include <chrono>
#include <cstdint>
#include <limits>
#include <string>

namespace Util {

// How often a recurring event happens and how many events came later than expected. Locks nothing:
// its owner records and reads under its own lock.
class RateMeter {
public:
    static constexpr std::uint64_t kUnlimitedWindow = std::numeric_limits<std::uint64_t>::max();
    static constexpr double kDefaultExpectedInterval = 1.0 / 48.0;

    explicit RateMeter(std::uint64_t window = 60, double expectedIntervalSeconds = kDefaultExpectedInterval,
                       std::string name = {});

    using Clock = std::chrono::steady_clock;

    void Reset() { Reset(Clock::now()); }
    void RecordEvent() { RecordEvent(Clock::now()); }
    // The same at a given time (tests drive the meter on their own time line).
    void Reset(Clock::time_point now);
    void RecordEvent(Clock::time_point now);
    // Events per second over the current window; 0 before the first event of a window.
    double Rate() const;
    // Late events of the current window divided by all events since the last reset.
    float LateShare() const;

    const std::string& Name() const { return mName; }
    void SetName(std::string newName) { mName = std::move(newName); }
    std::uint64_t Window() const { return mWindow; }
    double ExpectedInterval() const { return mExpectedInterval; }
    std::uint64_t Total() const { return mTotal; }
    bool Flag() const { return mFlag; }
    void SetFlag(bool value) { mFlag = value; }

private:
    std::uint64_t mWindow;
    std::uint64_t mCount = 0;
    std::uint64_t mTotal = 0;
    std::uint64_t mLate = 0;
    double mSum = 0.0;
    double mExpectedInterval;
    std::string mName;
    bool mFlag = false;
    Clock::time_point mLast;
};

}  // namespace Util
