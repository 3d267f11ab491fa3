#include "Source/Audio/RateMeter.h"
#include "Source/Audio/TimeHelpers.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <thread>

namespace {

TEST(TimeHelpers, MonotonicClockCountsMilliseconds)
{
    const auto before = Util::GetMonotonicTimeMs();
    std::this_thread::sleep_for(std::chrono::milliseconds(40));
    const auto after = Util::GetMonotonicTimeMs();
    EXPECT_GE(after - before, 40);
    // A loaded machine may wake the sleeper late; only a wildly wrong unit would be this far off.
    EXPECT_LE(after - before, 2000);
}

TEST(TimeHelpers, RealTimeClockIsTheEpochInMilliseconds)
{
    const auto expected = std::chrono::duration_cast<std::chrono::milliseconds>(
                              std::chrono::system_clock::now().time_since_epoch())
                              .count();
    EXPECT_NEAR(static_cast<double>(Util::GetTimeMs()), static_cast<double>(expected), 50.0);
}

TEST(TimeHelpers, DateTextsFollowTheCLibrary)
{
    char buffer[250];
    const time_t epoch = 0;
    Util::FormatCTime(buffer, sizeof(buffer), &epoch);
    EXPECT_EQ(std::strlen(buffer), 25u);
    EXPECT_EQ(buffer[24], '\n');

    Util::FormatLocalTime(buffer, sizeof(buffer), "%Y");
    EXPECT_EQ(std::strlen(buffer), 4u);
}

TEST(RateMeter, FreshMeterReportsNothing)
{
    Util::RateMeter meter;
    EXPECT_EQ(meter.Rate(), 0.0);
    EXPECT_EQ(meter.LateShare(), 0.0f);
}

struct RateCase {
    int intervalMs;
    double rate;
    float lateShare;
};

class RateMeterSpacing : public ::testing::TestWithParam<RateCase> {};

TEST_P(RateMeterSpacing, TenEventsGiveRateAndLateShare)
{
    Util::RateMeter meter;
    auto now = Util::RateMeter::Clock::now();
    meter.Reset(now);
    for (int i = 0; i < 10; ++i) {
        now += std::chrono::milliseconds(GetParam().intervalMs);
        meter.RecordEvent(now);
    }
    EXPECT_NEAR(meter.Rate(), GetParam().rate, 0.1);
    EXPECT_FLOAT_EQ(meter.LateShare(), GetParam().lateShare);
}

INSTANTIATE_TEST_SUITE_P(Spacing, RateMeterSpacing,
                         ::testing::Values(RateCase{30, 33.3, 1.0f}, RateCase{10, 100.0, 0.0f}),
                         [](const ::testing::TestParamInfo<RateCase>& info) {
                             return "every" + std::to_string(info.param.intervalMs) + "ms";
                         });

TEST(RateMeter, WindowEndRestartsCountAndLateCount)
{
    Util::RateMeter meter(3, 0.0);
    for (int i = 0; i < 3; ++i) {
        meter.RecordEvent();
    }
    // The third event ended the window: no rate until the next event.
    EXPECT_EQ(meter.Rate(), 0.0);
    EXPECT_FLOAT_EQ(meter.LateShare(), 1.0f);
    meter.RecordEvent();
    EXPECT_GT(meter.Rate(), 0.0);
    // Late was reset at the new window's first event: 1 late of 4 since the reset.
    EXPECT_FLOAT_EQ(meter.LateShare(), 0.25f);
}

TEST(RateMeter, UnlimitedWindowAccumulatesUntilReset)
{
    Util::RateMeter meter(Util::RateMeter::kUnlimitedWindow, 1.0);
    for (int i = 0; i < 100; ++i) {
        meter.RecordEvent();
    }
    EXPECT_GT(meter.Rate(), 0.0);
    EXPECT_EQ(meter.Total(), 100u);
    meter.Reset();
    EXPECT_EQ(meter.Rate(), 0.0);
    EXPECT_EQ(meter.Total(), 0u);
}

}  // namespace
