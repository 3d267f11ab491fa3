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
    PushNumbered(queue, 1, 10);
    Play(queue, 10 * kBufferBytes);
    PushNumbered(queue, 11, 15);
    EXPECT_EQ(Play(queue, kBufferBytes, 10), Buffers({16})) << "goes on with the oldest of the remaining 20";
    const std::vector<std::string> expected = {
        "Dropping buffer due to high latency: 25\n", "Dropping buffer due to high latency: 24\n",
        "Dropping buffer due to high latency: 23\n", "Dropping buffer due to high latency: 22\n",
        "Dropping buffer due to high latency: 21\n"};
    EXPECT_EQ(log.All(), expected);
    EXPECT_EQ(queue.Queued(), 9u);
}

// An output that ran dry keeps its clock: it asks also for the time it already played as silence
// and drops what is written there. Silence goes there, and the output goes on from where it is with
// the newest ten buffers, so the delay is the threshold's again; audio of the hold-up that is older,
// or arrives later, came too late and is skipped (as much of it as silence was played).
TEST_F(PassThroughQueue, AnOutputThatRanDryGoesOnWithTheNewestTenAndTheLateAudioIsSkipped)
{
    PushNumbered(queue, 1, 10);
    EXPECT_EQ(Play(queue, 12 * kBufferBytes, 0, 2 * kBufferBytes), Buffers({0, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}))
        << "the time before the start is silence";
    EXPECT_EQ(log.Count("Skipped"), 0);

    PushNumbered(queue, 11, 13);
    EXPECT_EQ(Play(queue, 13 * kBufferBytes, 0, 3 * kBufferBytes),
              Buffers({0, 0, 0, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23}));
    EXPECT_EQ(log.All(), std::vector<std::string>{"Skipped 24 bytes of audio that came late\n"});

    // The rest of the hold-up came too late as well; one buffer over what the output holds is not.
    PushNumbered(queue, 24, 3);
    EXPECT_EQ(Play(queue, kBufferBytes, 10), Buffers({26}));
    EXPECT_EQ(log.Count("Skipped 16 bytes"), 1);
    PushNumbered(queue, 27, 1);
    EXPECT_EQ(Play(queue, kBufferBytes, 9), Buffers({27}));
    // Requests a few bytes over are no sign of an output that ran dry.
    PushNumbered(queue, 28, 1);
    EXPECT_EQ(Play(queue, kBufferBytes + 2, 0, 2).size(), kBufferBytes);
    EXPECT_FALSE(queue.Buffering());
}

// Audio lost on the way (the output ran dry with nothing left here): silent until ten fresh buffers
// wait, as after a start, instead of writing everything into time already gone for good.
TEST_F(PassThroughQueue, AnOutputThatRanDryWithNothingQueuedWaitsForTenFreshBuffers)
{
    PushNumbered(queue, 1, 10);
    EXPECT_EQ(Play(queue, 10 * kBufferBytes), Buffers({1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
    EXPECT_TRUE(Play(queue, 12 * kBufferBytes, 0, 2 * kBufferBytes).empty());
    EXPECT_TRUE(queue.Buffering());
    PushNumbered(queue, 11, 5);
    EXPECT_TRUE(Play(queue, 17 * kBufferBytes, 0, 7 * kBufferBytes).empty());
    PushNumbered(queue, 16, 5);
    EXPECT_EQ(Play(queue, 22 * kBufferBytes, 0, 12 * kBufferBytes),
              Buffers({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20}));
    PushNumbered(queue, 21, 1);
    EXPECT_EQ(Play(queue, kBufferBytes, 9), Buffers({21})) << "nothing skipped at the threshold";
    EXPECT_EQ(log.Count("Skipped"), 0);
    EXPECT_EQ(log.Count("Dropping buffer due to high latency"), 0);
}

// An output that takes nothing for a while without running dry (a device that starts late, a sink
// that rendered far ahead and cannot rewind so far) leaves what was captured meanwhile waiting on top
// of what it holds; it then takes only as much as is captured, so that excess would be delay for good.
// Once it has stood all through ten buffers played (over ten requests), it is skipped; a burst that
// the output takes within them is not.
TEST_F(PassThroughQueue, AudioThatPiledUpWhileTheOutputTookNothingIsSkippedOnceItStandsThroughTenBuffers) {
    PushNumbered(queue, 1, 10);
    EXPECT_EQ(Play(queue, 10 * kBufferBytes), Buffers({1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
    PushNumbered(queue, 11, 10);  // the output holds its ten and takes nothing

    // From here it takes a buffer as each is captured: 20 in all at every request. The watch that
    // began with its first ten (10 in all then) ends after ten requests; the next one sees 20 all
    // through its ten.
    std::vector<std::uint8_t> played;
    for (int n = 21; n <= 40; ++n) {
        PushNumbered(queue, n, 1);
        const auto out = Play(queue, kBufferBytes, 9);
        played.insert(played.end(), out.begin(), out.end());
    }
    std::vector<std::uint8_t> expected;
    for (int n = 11; n <= 29; ++n) {
        expected.insert(expected.end(), kBufferBytes, static_cast<std::uint8_t>(n));
    }
    expected.insert(expected.end(), kBufferBytes, 40);
    EXPECT_EQ(played, expected) << "what stood above the output's ten (30 to 39) is skipped";
    EXPECT_EQ(log.All(), std::vector<std::string>{"Skipped 80 bytes of audio that the output took late\n"});

    // The output late by three buffers, catching up in two requests: over the threshold at one only.
    PushNumbered(queue, 32, 3);
    played = Play(queue, kBufferBytes, 9);
    const auto rest = Play(queue, 2 * kBufferBytes, 8);
    played.insert(played.end(), rest.begin(), rest.end());
    for (int n = 35; n <= 56; ++n) {
        PushNumbered(queue, n, 1);
        const auto out = Play(queue, kBufferBytes, 9);
        played.insert(played.end(), out.begin(), out.end());
    }
    expected.clear();
    for (int n = 32; n <= 56; ++n) {
        expected.insert(expected.end(), kBufferBytes, static_cast<std::uint8_t>(n));
    }
    EXPECT_EQ(played, expected);
    EXPECT_EQ(log.Count("Skipped"), 1);
    EXPECT_EQ(log.Count("Dropping buffer due to high latency"), 0);
}

TEST_F(PassThroughQueue, PartlyTakenBufferGoesOnWhereItStoppedAndAFullQueueDropsItsOldest)
{
    PushNumbered(queue, 1, 10);
    EXPECT_EQ(Play(queue, kBufferBytes / 2), std::vector<std::uint8_t>(kBufferBytes / 2, 1));
    const auto next = Play(queue, kBufferBytes);
    EXPECT_EQ(next[kBufferBytes / 2 - 1], 1);
    EXPECT_EQ(next[kBufferBytes / 2], 2);

    // With no output asking at all, capture keeps at most the capacity and drops the oldest: the
    // first drop is logged, and the run's count once the output asks again.
    queue.Clear();
    PushNumbered(queue, 1, LoopbackPassThroughQueue::kCapacity + 300);
    EXPECT_EQ(queue.Queued(), LoopbackPassThroughQueue::kCapacity);
    EXPECT_EQ(log.Count("Dropping buffer due to high latency: 32\n"), 1);
    EXPECT_EQ(log.Count("Dropped "), 0) << "the run has not ended";
    Play(queue, kBufferBytes);
    EXPECT_EQ(log.Count("Dropped 300 buffers due to high latency while the output took none\n"), 1);
    Play(queue, kBufferBytes);
    EXPECT_EQ(log.Count("Dropped "), 1) << "a run is counted once";

    // A cleared queue waits for ten fresh buffers again.
    queue.Clear();
    PushNumbered(queue, 50, 9);
    EXPECT_TRUE(Play(queue, kBufferBytes).empty());
    PushNumbered(queue, 59, 1);
    EXPECT_EQ(Play(queue, kBufferBytes), Buffers({50}));
}

}  // namespace
