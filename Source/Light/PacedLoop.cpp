#include "Source/Light/PacedLoop.h"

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
    : rate_(rate), clock_(std::move(clock)), lastOverrunWarning_(clock_.now()) {}

void PacedLoop::Run(const std::atomic<bool>& stopped, const Pass& pass) {
    float rate = rate_;
    while (!stopped.load()) {
        if (pass.onBegin) {
            pass.onBegin();
        }
        const TimePoint start = clock_.now();
        if (!pass.run(rate)) {
            clock_.sleepFor(kPause);
            continue;
        }
        Pace(SecondsBetween(start, clock_.now()), pass);
        if (pass.onEnd) {
            pass.onEnd();
        }
        rate = static_cast<float>(1.0 / SecondsBetween(start, clock_.now()));
    }
}

// Sleeps the rest of the period in whole milliseconds, or counts and pauses after an overrun.
void PacedLoop::Pace(double elapsedSeconds, const Pass& pass) {
    const double periodMs = 1000.0 / static_cast<double>(rate_);
    const double elapsedMs = 1000.0 * elapsedSeconds;
    if (elapsedMs < periodMs) {
        const auto rest = static_cast<std::int64_t>(periodMs - elapsedMs);
        if (rest > 0) {
            clock_.sleepFor(std::chrono::milliseconds(rest));
        }
        return;
    }
    const std::uint32_t overruns = ++overrunCount_;
    const TimePoint now = clock_.now();
    if (now - lastOverrunWarning_ > kOverrunWarningInterval) {
        pass.warnOfOverruns(overruns, periodMs, elapsedMs);
        lastOverrunWarning_ = now;
        overrunCount_ = 0;
    }
    clock_.sleepFor(kPause);
}

}  // namespace Qir
