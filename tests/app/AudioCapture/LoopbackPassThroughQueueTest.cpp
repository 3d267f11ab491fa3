#include "common/app/AudioLogRecorder.h"

#include "Source/AudioCapture/LoopbackPassThroughQueue.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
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

// What the queue hands to an output that asks for `bytes`, holds `heldBuffers` and missed `pastBytes`.
std::vector<std::uint8_t> Play(LoopbackPassThroughQueue& queue, std::size_t bytes, std::size_t heldBuffers = 0,
                               std::size_t pastBytes = 0)
{
    std::vector<std::uint8_t> out(bytes, 0xEE);
    out.resize(queue.Fill(out.data(), out.size(), heldBuffers * kBufferBytes, pastBytes));
    return out;
}

std::vector<std::uint8_t> Buffers(std::initializer_list<int> numbers)
{
    std::vector<std::uint8_t> bytes;
    for (const int n : numbers) {
        bytes.insert(bytes.end(), kBufferBytes, static_cast<std::uint8_t>(n));
    }
    return bytes;
}

class PassThroughQueue : public ::testing::Test {
protected:
    void SetUp() override { queue.Reset(kBufferBytes); }

    LoopbackPassThroughQueue queue;
    AudioLogRecorder log;
};

// The output holds the delay: once ten buffers have waited, each buffer goes out as soon as the
// output asks, and a queue that runs empty here does not start buffering again.
TEST_F(PassThroughQueue, NothingGoesOutUntilTenBuffersWaitThenEachGoesOutAsAsked)
{
    PushNumbered(queue, 1, 9);
    EXPECT_TRUE(Play(queue, 20 * kBufferBytes).empty());
    EXPECT_EQ(queue.Queued(), 9u) << "nothing is consumed while buffering";

    PushNumbered(queue, 10, 1);
    EXPECT_EQ(Play(queue, 4 * kBufferBytes), Buffers({1, 2, 3, 4}));
    EXPECT_FALSE(queue.Buffering());
    EXPECT_EQ(Play(queue, 20 * kBufferBytes, 4), Buffers({5, 6, 7, 8, 9, 10}));
    EXPECT_TRUE(Play(queue, kBufferBytes, 10).empty());
    EXPECT_FALSE(queue.Buffering());

    PushNumbered(queue, 11, 1);
    EXPECT_EQ(Play(queue, kBufferBytes, 9), Buffers({11}));
    EXPECT_EQ(log.Count("Dropping buffer due to high latency"), 0);
}

TEST_F(PassThroughQueue, MoreThanTwentyQueuedWithWhatTheOutputHoldsDropsTheOldestWithOneLineEach)
{
    PushNumbered(queue, 1, 15);
    EXPECT_EQ(Play(queue, kBufferBytes, 10), Buffers({6})) << "goes on with the oldest of the remaining 20";
    const std::vector<std::string> expected = {
        "Dropping buffer due to high latency: 25\n", "Dropping buffer due to high latency: 24\n",
        "Dropping buffer due to high latency: 23\n", "Dropping buffer due to high latency: 22\n",
        "Dropping buffer due to high latency: 21\n"};
    EXPECT_EQ(log.All(), expected);
    EXPECT_EQ(queue.Queued(), 9u);
}

// An output that ran dry asks also for the time it already played as silence, and drops what is
// written there: the oldest audio goes there (it came too late), so the delay stays the same. At a
// start nothing was late: silence goes there, and the first buffers are heard.
TEST_F(PassThroughQueue, TimeTheOutputAlreadyPlayedTakesTheLateAudioButSilenceAtTheStart)
{
    PushNumbered(queue, 1, 10);
    const auto first = Play(queue, 12 * kBufferBytes, 0, 2 * kBufferBytes);
    EXPECT_EQ(first, Buffers({0, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
    EXPECT_EQ(log.Count("Skipped"), 0);

    PushNumbered(queue, 11, 13);
    const auto late = Play(queue, 13 * kBufferBytes, 0, 3 * kBufferBytes);
    EXPECT_EQ(late, Buffers({11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23}));
    EXPECT_EQ(log.All(), std::vector<std::string>{"Skipped 24 bytes of audio that came late\n"});

    // Late audio that arrives a buffer at a time goes to the missed time as it comes.
    PushNumbered(queue, 24, 1);
    EXPECT_EQ(Play(queue, 12 * kBufferBytes, 0, 2 * kBufferBytes), Buffers({24}));
    EXPECT_EQ(log.Count("Skipped 8 bytes"), 1);
}

TEST_F(PassThroughQueue, PartlyTakenBufferGoesOnWhereItStoppedAndAFullQueueDropsItsOldest)
{
    PushNumbered(queue, 1, 10);
    EXPECT_EQ(Play(queue, kBufferBytes / 2), std::vector<std::uint8_t>(kBufferBytes / 2, 1));
    const auto next = Play(queue, kBufferBytes);
    EXPECT_EQ(next[kBufferBytes / 2 - 1], 1);
    EXPECT_EQ(next[kBufferBytes / 2], 2);

    // With no output asking at all, capture keeps at most the capacity and drops the oldest.
    queue.Clear();
    PushNumbered(queue, 1, LoopbackPassThroughQueue::kCapacity + 2);
    EXPECT_EQ(queue.Queued(), LoopbackPassThroughQueue::kCapacity);
    EXPECT_EQ(log.Count("Dropping buffer due to high latency: 32\n"), 2);

    // A cleared queue waits for ten fresh buffers again.
    queue.Clear();
    PushNumbered(queue, 50, 9);
    EXPECT_TRUE(Play(queue, kBufferBytes).empty());
    PushNumbered(queue, 59, 1);
    EXPECT_EQ(Play(queue, kBufferBytes), Buffers({50}));
}

}  // namespace
