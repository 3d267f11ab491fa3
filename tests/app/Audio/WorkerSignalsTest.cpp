#include "Source/Audio/WorkerSignals.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>

namespace {

using namespace std::chrono_literals;

TEST(WorkerSignals, SignalsRaisedBeforeATakeArriveTogetherAndOnlyOnce)
{
    Audio::WorkerSignals wakeUps;
    wakeUps.Raise(1);
    wakeUps.Raise(4);
    EXPECT_EQ(wakeUps.Take(10s), std::optional<Audio::WorkerSignals::Bits>(5U));
    EXPECT_EQ(wakeUps.Take(1ms), std::optional<Audio::WorkerSignals::Bits>(0U));
}

TEST(WorkerSignals, ARaiseWakesAWaitingWorkerAndStopEndsItsLoop)
{
    Audio::WorkerSignals wakeUps;
    auto worker = std::async(std::launch::async, [&wakeUps] {
        Audio::WorkerSignals::Bits seen = 0;
        while (const auto raised = wakeUps.Take(1h)) {
            seen |= *raised;
        }
        return seen;
    });
    wakeUps.Raise(2);
    wakeUps.Stop();
    // Without the wake-ups the worker would sleep for an hour and the wait below would time out.
    ASSERT_EQ(worker.wait_for(10s), std::future_status::ready);
    // The raise may be taken or overtaken by the stop; either way the loop ended.
    EXPECT_EQ(worker.get() & ~2U, 0U);
    EXPECT_FALSE(wakeUps.Take(1h).has_value());
}

}  // namespace
