// The video benchmark's reading of what it recorded: a wrong reading would make every figure it
// prints wrong while looking plausible.
#include "bench/app/video/VideoRoadFigures.h"

#include "common/files/ScratchFolder.h"

#include <gtest/gtest.h>

namespace corvane::test {
namespace {

// A message every 16 ms from `fromUs`; the one value moves a quarter of the way towards `target`
// per message once `reactAtUs` has passed.
std::vector<StreamMessage> Smoothed(std::int64_t fromUs, std::int64_t toUs, std::int64_t reactAtUs, int start,
                                    int target) {
    std::vector<StreamMessage> messages;
    double value = start;
    for (std::int64_t us = fromUs; us < toUs; us += 16000) {
        if (us >= reactAtUs) {
            value += (target - value) / 4.0;
        }
        messages.push_back({us, {static_cast<std::uint16_t>(value), 0, 0}});
    }
    return messages;
}

TEST(VideoRoadFigures, TheLatencyEndsAtTheFirstMessageThatMovesTowardsTheNewPicture) {
    // Flip at 100 ms; the lights react in the message at 176 ms (the first at or after 170 ms).
    auto messages = Smoothed(0, 600000, 170000, 0, 60000);
    const std::vector<PictureFlip> flips{{100000, 0xFF0000}, {500000, 0x0000FF}};
    std::size_t missed = 0;
    auto latencies = ScreenChangeLatenciesMs(flips, messages, 0, 600000, missed);
    ASSERT_EQ(latencies.size(), 1u);
    EXPECT_DOUBLE_EQ(latencies[0], 76.0);
    EXPECT_EQ(missed, 0u);

    // Still settling towards the old picture when the flip comes (falling), then turning round.
    messages = Smoothed(0, 600000, 0, 60000, 0);
    for (auto& message : messages) {
        if (message.us >= 208000) {
            message.values[0] = static_cast<std::uint16_t>(message.values[0] + 10000 + (message.us - 208000) / 10);
        }
    }
    latencies = ScreenChangeLatenciesMs(flips, messages, 0, 600000, missed);
    ASSERT_EQ(latencies.size(), 1u);
    EXPECT_DOUBLE_EQ(latencies[0], 108.0);

    // No answer before the next flip, and flips outside the window, are not latencies.
    messages = Smoothed(0, 600000, 0, 60000, 60000);
    EXPECT_TRUE(ScreenChangeLatenciesMs(flips, messages, 0, 600000, missed).empty());
    EXPECT_EQ(missed, 1u);
    EXPECT_TRUE(ScreenChangeLatenciesMs(flips, messages, 200000, 600000, missed).empty());
    EXPECT_EQ(missed, 0u);
}

TEST(VideoRoadFigures, GapsAndTheirMatchInTheReferenceLoop) {
    const auto gaps = Gaps({0, 16000, 32000, 132000, 148000}, 10000, 200000);
    ASSERT_EQ(gaps.size(), 3u);
    EXPECT_EQ(gaps[0].startUs, 16000);
    EXPECT_DOUBLE_EQ(gaps[1].ms, 100.0);
    const Summary summary = Summarise(gaps);
    EXPECT_DOUBLE_EQ(summary.max, 100.0);
    EXPECT_DOUBLE_EQ(summary.p50, 16.0);

    // The reference loop stalled 90 ms over the same time: the machine's. A short or a distant
    // stall of the reference loop does not explain it.
    EXPECT_TRUE(MatchedByReference(gaps[1], {{40000, 90.0}}, 16.67));
    EXPECT_FALSE(MatchedByReference(gaps[1], {{40000, 40.0}}, 16.67));
    EXPECT_FALSE(MatchedByReference(gaps[1], {{140000, 120.0}}, 16.67));
}

TEST(VideoRoadFigures, TwoLoopFloor) {
    // Two 60 Hz loops: the 95th percentile of the sum of two uniform waits, and its median.
    EXPECT_NEAR(TwoLoopFloorMs(16.0, 16.667, 0.95), 27.50, 0.01);
    EXPECT_NEAR(TwoLoopFloorMs(16.667, 16.667, 0.5), 16.667, 0.01);
    EXPECT_NEAR(TwoLoopFloorMs(10.0, 40.0, 0.5), 25.0, 0.01);
}

TEST(VideoRoadFigures, TracesAndFlipsAreReadFromTheirFiles) {
    ScratchFolder scratch;
    ScratchFolder::write(scratch / "frames.trace", "0 1000 1 0 10 20 30 1 40 50 60\n1 2000 0 0 1 1 1\n2 3000 1\n");
    ScratchFolder::write(scratch / "picture.out", "flip 5000 #ff0000\nnoise\nflip 6000 #0000ff\n");
    const auto messages = ReadStreamTrace(scratch / "frames.trace");
    ASSERT_EQ(messages.size(), 2u);  // the message the bridge did not accept is left out
    EXPECT_EQ(messages[0].us, 1000);
    EXPECT_EQ(messages[0].values, (std::vector<std::uint16_t>{10, 20, 30, 40, 50, 60}));
    EXPECT_TRUE(messages[1].values.empty());
    const auto flips = ReadFlips(scratch / "picture.out");
    ASSERT_EQ(flips.size(), 2u);
    EXPECT_EQ(flips[1].us, 6000);
    EXPECT_EQ(flips[1].colour, 0x0000FFu);
}

}  // namespace
}  // namespace corvane::test
