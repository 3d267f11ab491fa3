#include "Source/Light/Sync/PacedLoop.h"

#include <thread>

namespace Qir {
namespace {

constexpr auto kOverrunWarningInterval = std::chrono::seconds(5);
constexpr auto kPause = std::chrono::milliseconds(5);

double SecondsBetween(PacedLoop::TimePoint from, PacedLoop::TimePoint to) {
    return std::chrono::duration<double>(to - from).count();
}

}  // namespace

PacedLoop::Clock PacedLoop::Clock::Steady() {
    return {[] { return std::chrono::steady_clock::now(); },
            [](Duration duration) { std::this_thread::sleep_for(duration); }};
}

PacedLoop::PacedLoop(float rate, Clock clock)
    : mRate(rate), mClock(std::move(clock)), mLastOverrunWarning(mClock.now()) {}

void PacedLoop::Run(const std::atomic<bool>& stopped, const Pass& pass) {
    float rate = mRate;
    while (!stopped.load()) {
        if (pass.onBegin) {
            pass.onBegin();
        }
        const TimePoint start = mClock.now();
        if (!pass.run(rate)) {
            mClock.sleepFor(kPause);
            continue;
        }
        Pace(SecondsBetween(start, mClock.now()), pass);
        if (pass.onEnd) {
            pass.onEnd();
        }
        rate = static_cast<float>(1.0 / SecondsBetween(start, mClock.now()));
    }
}

// Sleeps the rest of the period in whole milliseconds, or counts and pauses after an overrun.
void PacedLoop::Pace(double elapsedSeconds, const Pass& pass) {
    const double periodMs = 1000.0 / static_cast<double>(mRate);
    const double elapsedMs = 1000.0 * elapsedSeconds;
    if (elapsedMs < periodMs) {
        const auto rest = static_cast<std::int64_t>(periodMs - elapsedMs);
        if (rest > 0) {
            mClock.sleepFor(std::chrono::milliseconds(rest));
        }
        return;
    }
    const std::uint32_t overruns = ++mOverrunCount;
    const TimePoint now = mClock.now();
    if (now - mLastOverrunWarning > kOverrunWarningInterval) {
        pass.warnOfOverruns(overruns, periodMs, elapsedMs);
        mLastOverrunWarning = now;
        mOverrunCount = 0;
    }
    mClock.sleepFor(kPause);
}

}  // namespace Qir
