#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace AudioCapture {

// The captured buffers on their way to the real output. The output is a sound-server stream that
// holds the audio ahead of what it plays: what it holds counts as queued as much as what waits here.
// After a start or a reset nothing is handed over until 10 buffers wait here; from then on every
// buffer goes to the output as soon as it asks for it, so the audio waits in the server, where a
// late loop thread cannot starve the output. When more than 20 buffers are queued in all, the oldest
// waiting here are dropped, so the delay stays bounded. Slots are allocated by Reset only: pushing and
// filling never allocate. Not thread-safe: capture and playback use it on one thread.
//
// An output that ran dry (capture or the loop thread came late by more than it held, or audio was
// lost on the way) keeps its clock and plays silence; it then asks also for the time already gone
// and drops what is written there. The queue counts as run empty then: silence until 10 buffers
// wait, of which the newest 10 then play from where the output is (older ones came too late), so
// the delay comes back to the threshold's instead of growing or leaving the output behind. Audio of
// the hold-up that arrives later still is skipped, up to the silence played.
//
// An output that takes nothing for a while without running dry (it starts late, as a resuming
// device or an output that rendered far ahead and cannot rewind that far does) leaves audio waiting
// here on top of what it holds; since it then takes as much as is captured, that excess would stay
// for good, up to the limit. Whatever stood above the threshold (by more than one buffer) all
// through the last 10 buffers played, over 10 requests at least, is skipped, so the delay comes
// back to the threshold's.
class LoopbackPassThroughQueue {
public:
    static constexpr std::size_t kStartThreshold = 10;
    static constexpr std::size_t kLatencyLimit = 20;
    static constexpr std::size_t kCapacity = 32;

    // Sizes the slots for buffers of at most `bufferBytes` and empties the queue.
    void Reset(std::size_t bufferBytes);
    // Empties the queue; the output waits for 10 fresh buffers.
    void Clear();
    // Appends a copy of one captured buffer (cut to the slot size); with every slot taken the oldest
    // buffer is dropped first. Of a run of such drops only the first is logged, and the run's count
    // once the output asks again or the queue is emptied.
    void Push(const void* bytes, std::size_t size);
    // Hands queued audio to an output that asks for `size` bytes and still holds `heldBytes` it has
    // not played; the first `pastBytes` asked for are for time already gone. Returns the bytes
    // written to `out`: none while buffering, otherwise as much as is queued, up to `size`.
    std::size_t Fill(void* out, std::size_t size, std::size_t heldBytes, std::size_t pastBytes = 0);

    // Buffers waiting here (not those the output holds).
    std::size_t Queued() const { return mCount; }
    bool Buffering() const { return mBuffering; }

private:
    struct Slot {
        std::size_t offset = 0;
        std::size_t size = 0;
    };

    void DropOldest();
    void EndRunOfDropsWhileFull();
    // What the output holds, in buffers (rounded).
    std::size_t HeldBuffers(std::size_t heldBytes) const;
    void DropOverLimit(std::size_t heldBytes);
    void Resume(std::size_t pastBytes);
    void SkipLateAudio(std::size_t heldBytes);
    // Notes what is queued in all at a request and, after 10 buffers played over 10 requests, skips
    // the excess that stood all through them.
    void WatchLastingExcess(std::size_t heldBytes);
    void SkipLastingExcess(std::size_t playedBytes);
    // Drops up to `buffers` of the oldest and logs why.
    void SkipOldest(std::size_t buffers, const char* why);
    std::size_t CopyOldest(std::uint8_t* out, std::size_t size);
    std::uint8_t* SlotBytes(std::size_t slot) { return mStorage.data() + slot * mSlotBytes; }

    std::vector<std::uint8_t> mStorage;
    std::size_t mSlotBytes = 0;
    std::array<Slot, kCapacity> mSlotRecords{};
    std::size_t mHead = 0;
    std::size_t mCount = 0;
    bool mBuffering = true;
    // Silence still owed for the time the output played while buffering.
    std::size_t mSilenceBytes = 0;
    // Silence played since the output ran dry that late audio has not yet made up for.
    std::size_t mOwedBytes = 0;
    // The fewest buffers queued in all (here and in the output) at a request since the watch last
    // began, and the bytes played and requests served since.
    std::size_t mLeastQueued = kCapacity + kLatencyLimit;
    std::size_t mWatchedBytes = 0;
    std::size_t mWatchedRequests = 0;
    // Buffers dropped by pushes onto a full queue since the output last asked.
    std::size_t mDroppedWhileFull = 0;
};

}  // namespace AudioCapture
