#include "common/app/AudioLogRecorder.h"

#include "Source/AudioCapture/LoopbackPassThroughQueue.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using AudioCapture::LoopbackPassThroughQueue;
using corvane::test::AudioLogRecorder;

constexpr std::size_t kBufferBytes = 8;

// Buffer n holds the byte n in every position, so what is played tells which buffer it came from.
void PushNumbered(LoopbackPassThroughQueue& queue, int first, int count)
{
    for (int n = first; n < first + count; ++n) {
        const std::vector<std::uint8_t> buffer(kBufferBytes, static_cast<std::uint8_t>(n));
        queue.Push(buffer.data(), buffer.size());
    }
}

std::vector<std::uint8_t> Play(LoopbackPassThroughQueue& queue, std::size_t bytes, std::size_t pastBytes = 0)
{
    std::vector<std::uint8_t> out(bytes, 0xEE);
    queue.Fill(out.data(), out.size(), pastBytes);
    return out;
}

class PassThroughQueue : public ::testing::Test {
protected:
    void SetUp() override { queue.Reset(kBufferBytes); }

    LoopbackPassThroughQueue queue;
    AudioLogRecorder log;
};

TEST_F(PassThroughQueue, SilentUntilTenBuffersWaitThenPlaysInOrderAndWaitsAgainWhenEmpty)
{
    PushNumbered(queue, 1, 9);
    EXPECT_EQ(Play(queue, kBufferBytes), std::vector<std::uint8_t>(kBufferBytes, 0));
    EXPECT_EQ(queue.Queued(), 9u) << "nothing is consumed while buffering";

    PushNumbered(queue, 10, 1);
    const auto played = Play(queue, 3 * kBufferBytes);
    for (std::size_t i = 0; i < played.size(); ++i) {
        ASSERT_EQ(played[i], 1 + i / kBufferBytes) << "byte " << i;
    }
    EXPECT_FALSE(queue.Buffering());

    // Drained to empty within one output buffer: the rest of it is silence, and so is what follows
    // until ten fresh buffers are queued.
    const auto drained = Play(queue, 8 * kBufferBytes);
    EXPECT_EQ(drained[7 * kBufferBytes - 1], 10);
    EXPECT_EQ(drained[7 * kBufferBytes], 0);
    EXPECT_TRUE(queue.Buffering());
    PushNumbered(queue, 20, 5);
    EXPECT_EQ(Play(queue, kBufferBytes), std::vector<std::uint8_t>(kBufferBytes, 0));
    PushNumbered(queue, 25, 5);
    EXPECT_EQ(Play(queue, kBufferBytes), std::vector<std::uint8_t>(kBufferBytes, 20));
}

// Capture late by three output buffers: the queue runs dry and plays three buffers of silence; the
// late audio then arrives at once. Playing all of it would keep the delay three buffers longer for
// good; the three oldest are skipped instead, however the late audio arrives.
TEST_F(PassThroughQueue, SilencePlayedWhileCaptureCameLateIsMadeUpBySkippingAsMuchOfTheOldest)
{
    for (const bool atOnce : {true, false}) {
        SCOPED_TRACE(atOnce ? "late audio at once" : "late audio a buffer at a time");
        queue.Reset(kBufferBytes);
        PushNumbered(queue, 1, 10);
        EXPECT_EQ(Play(queue, kBufferBytes), std::vector<std::uint8_t>(kBufferBytes, 1));
        Play(queue, 9 * kBufferBytes);
        EXPECT_EQ(Play(queue, 3 * kBufferBytes), std::vector<std::uint8_t>(3 * kBufferBytes, 0));
        EXPECT_EQ(queue.OwedBytes(), 3 * kBufferBytes);
        if (atOnce) {
            PushNumbered(queue, 11, 13);
            EXPECT_EQ(Play(queue, kBufferBytes), std::vector<std::uint8_t>(kBufferBytes, 14));
        } else {
            // Playing resumes at ten queued, and the three buffers above that are skipped as they come.
            PushNumbered(queue, 11, 10);
            EXPECT_EQ(Play(queue, kBufferBytes), std::vector<std::uint8_t>(kBufferBytes, 11));
            PushNumbered(queue, 21, 4);
            EXPECT_EQ(Play(queue, kBufferBytes), std::vector<std::uint8_t>(kBufferBytes, 15));
        }
        EXPECT_EQ(queue.OwedBytes(), 0u);
        EXPECT_EQ(queue.Queued(), 9u) << "back at the start threshold";
    }
    EXPECT_EQ(log.Count("Dropping buffer due to high latency"), 0);
    EXPECT_GE(log.Count("Skipped"), 2);
}

// The output itself was late (it asks for time already gone, which it drops): silence written there
// was never heard, and the late audio is not skipped on top of what the output dropped.
TEST_F(PassThroughQueue, SilenceForTimeTheOutputAlreadyDroppedIsNotOwed)
{
    PushNumbered(queue, 1, 10);
    Play(queue, kBufferBytes);
    const auto caughtUp = Play(queue, 12 * kBufferBytes, 10 * kBufferBytes);
    EXPECT_EQ(caughtUp[9 * kBufferBytes - 1], 10);
    EXPECT_EQ(queue.OwedBytes(), 2 * kBufferBytes) << "only the last two buffers of silence were heard";
    PushNumbered(queue, 11, 12);
    EXPECT_EQ(Play(queue, kBufferBytes), std::vector<std::uint8_t>(kBufferBytes, 13));
}

TEST_F(PassThroughQueue, MoreThanTwentyQueuedDropsTheOldestWithOneLineEach)
{
    PushNumbered(queue, 1, 25);
    const auto played = Play(queue, kBufferBytes);
    EXPECT_EQ(played, std::vector<std::uint8_t>(kBufferBytes, 6)) << "plays the oldest of the remaining 20";
    const std::vector<std::string> expected = {
        "Dropping buffer due to high latency: 25\n", "Dropping buffer due to high latency: 24\n",
        "Dropping buffer due to high latency: 23\n", "Dropping buffer due to high latency: 22\n",
        "Dropping buffer due to high latency: 21\n"};
    EXPECT_EQ(log.All(), expected);
    EXPECT_EQ(queue.Queued(), 19u);
}

TEST_F(PassThroughQueue, PartlyPlayedBufferGoesOnWhereItStoppedAndAFullQueueDropsItsOldest)
{
    PushNumbered(queue, 1, 10);
    const auto first = Play(queue, kBufferBytes / 2);
    EXPECT_EQ(first, std::vector<std::uint8_t>(kBufferBytes / 2, 1));
    const auto next = Play(queue, kBufferBytes);
    EXPECT_EQ(next[kBufferBytes / 2 - 1], 1);
    EXPECT_EQ(next[kBufferBytes / 2], 2);

    // With no output running at all, capture keeps at most the capacity and drops the oldest.
    queue.Clear();
    PushNumbered(queue, 1, LoopbackPassThroughQueue::kCapacity + 2);
    EXPECT_EQ(queue.Queued(), LoopbackPassThroughQueue::kCapacity);
    EXPECT_EQ(log.Count("Dropping buffer due to high latency: 32\n"), 2);

    // A cleared queue waits for ten fresh buffers again.
    queue.Clear();
    PushNumbered(queue, 50, 9);
    EXPECT_EQ(Play(queue, kBufferBytes), std::vector<std::uint8_t>(kBufferBytes, 0));
}

}  // namespace
