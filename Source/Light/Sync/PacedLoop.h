#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>

namespace Qir {

// The pacing of a synchroniser's thread: passes aimed at a fixed rate with whole-millisecond
// sleeps; a pass that overruns its period is counted, warned about at most once every 5 seconds
// and followed by a 5 ms pause. The time comes from an injected clock, so that tests can run the
// loop on a clock they move themselves.
class PacedLoop {
public:
    using TimePoint = std::chrono::steady_clock::time_point;
    using Duration = std::chrono::steady_clock::duration;

    // Where the loop reads the time and how it sleeps; the steady clock and a real sleep unless
    // a test hands in its own.
    struct Clock {
        std::function<TimePoint()> now;
        std::function<void(Duration)> sleepFor;
        static Clock Steady();
    };

    struct Pass {
        // One pass at the rate the loop measured last (the configured rate at first). False when
        // there was nothing to drive: the loop pauses 5 ms and the pass does not count.
        std::function<bool(float rate)> run;
        // Called, off any lock, with the overruns since the last warning, the period and the
        // overrunning pass's time in milliseconds.
        std::function<void(std::uint32_t overruns, double periodMs, double elapsedMs)> warnOfOverruns;
        // Optional: called before each pass and after each counted pass, its sleep included.
        std::function<void()> onBegin;
        std::function<void()> onEnd;
    };

    // The rate is in passes per second and must be positive.
    PacedLoop(float rate, Clock clock);

    // Runs passes until `stopped` is set; the flag is read before each pass.
    void Run(const std::atomic<bool>& stopped, const Pass& pass);

    // Overrunning passes since the last warning.
    std::uint32_t OverrunCount() const { return mOverrunCount.load(); }

private:
    void Pace(double elapsedSeconds, const Pass& pass);

    float mRate;
    Clock mClock;
    TimePoint mLastOverrunWarning;
    std::atomic<std::uint32_t> mOverrunCount{0};
};

}  // namespace Qir
