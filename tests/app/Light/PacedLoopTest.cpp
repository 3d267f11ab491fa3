#include "SteppedLoopClock.h"

#include "Source/Light/Sync/PacedLoop.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <vector>

namespace Qir {
namespace {

using namespace std::chrono_literals;
using Duration = PacedLoop::Duration;

struct Warning {
    std::uint32_t overruns;
    double periodMs;
    double elapsedMs;
};

// Runs a 60 Hz loop on a released stepped clock: pass i takes passTimes[i] (or returns false when
// the time is negative) and the loop stops after the last one.
struct LoopRun {
    explicit LoopRun(std::vector<Duration> passTimes) {
        clock.Release();
        PacedLoop loop(60.0f, clock.Clock());
        std::atomic<bool> stopped{passTimes.empty()};
        PacedLoop::Pass pass;
        pass.run = [&](float rate) {
            rates.push_back(rate);
            const Duration length = passTimes[rates.size() - 1];
            stopped = rates.size() == passTimes.size();
            if (length < Duration::zero()) {
                return false;
            }
            clock.Advance(length);
            return true;
        };
        pass.warnOfOverruns = [&](std::uint32_t overruns, double periodMs, double elapsedMs) {
            warnings.push_back({overruns, periodMs, elapsedMs});
            warningTimes.push_back(clock.Now() - start);
        };
        pass.onBegin = [&] { ++begun; };
        pass.onEnd = [&] { ++ended; };
        loop.Run(stopped, pass);
        overrunsLeft = loop.OverrunCount();
    }

    test::SteppedLoopClock clock;
    PacedLoop::TimePoint start = clock.Now();
    std::vector<float> rates;
    std::vector<Warning> warnings;
    std::vector<Duration> warningTimes;
    int begun = 0;
    int ended = 0;
    std::uint32_t overrunsLeft = 0;
};

// Each pass sleeps the rest of its period in whole milliseconds; an overrunning pass pauses 5 ms;
// a pass with nothing to drive pauses 5 ms, does not count and leaves the rate alone; every later
// pass gets the rate measured over the previous counted pass and its sleep.
TEST(PacedLoop, SleepsTheRestOfThePeriodAndHandsOnTheMeasuredRate) {
    const Duration idle = -1ms;
    LoopRun run({4ms, 0ms, 16ms, 17ms, idle, 6500us});

    const std::vector<Duration> sleeps{12ms, 16ms, 5ms, 5ms, 10ms};
    EXPECT_EQ(run.clock.Sleeps(), sleeps);  // 16.67 - 16 leaves no whole millisecond
    ASSERT_EQ(run.rates.size(), 6u);
    const std::vector<double> rates{60.0, 1000.0 / 16.0, 1000.0 / 16.0, 1000.0 / 16.0, 1000.0 / 22.0, 1000.0 / 22.0};
    for (std::size_t i = 0; i < rates.size(); ++i) {
        EXPECT_NEAR(run.rates[i], rates[i], 1e-3) << "pass " << i;
    }
    EXPECT_EQ(run.begun, 6);
    EXPECT_EQ(run.ended, 5);
    EXPECT_TRUE(run.warnings.empty());  // the first 5 s after the loop was made warn of nothing
    EXPECT_EQ(run.overrunsLeft, 1u);
}

// A loop that keeps overrunning warns once per 5 s with the overruns since the last warning.
TEST(PacedLoop, OverrunsAreWarnedAboutOnceEveryFiveSeconds) {
    LoopRun run(std::vector<Duration>(500, 20ms));  // 25 ms a pass with its pause: 12.5 s

    ASSERT_EQ(run.warnings.size(), 2u);
    // Pass k ends at 25 k + 20 ms; the first after 5 s is pass 200, the next 201 passes later.
    EXPECT_EQ(run.warningTimes[0], 5020ms);
    EXPECT_EQ(run.warningTimes[1], 10045ms);
    for (const auto& warning : run.warnings) {
        EXPECT_EQ(warning.overruns, 201u);
        EXPECT_NEAR(warning.periodMs, 1000.0 / 60.0, 1e-3);
        EXPECT_NEAR(warning.elapsedMs, 20.0, 1e-9);
    }
    EXPECT_EQ(run.overrunsLeft, 500u - 402u);
}

TEST(PacedLoop, AStoppedLoopRunsNoPass) {
    LoopRun run({});
    EXPECT_TRUE(run.rates.empty());
    EXPECT_TRUE(run.clock.Sleeps().empty());
}

}  // namespace
}  // namespace Qir
