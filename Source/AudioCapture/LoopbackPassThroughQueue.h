#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace AudioCapture {

// The captured buffers waiting to be played on the real output. Playing waits until 10 buffers are
// queued (after a start, a reset or whenever the queue ran empty) and drops the oldest when more than
// 20 wait, so the delay stays bounded. Slots are allocated by Reset only: pushing and filling never
// allocate. Not thread-safe: capture and playback use it on one thread.
//
// Capture that comes late (a busy sound server or loop thread) lets the queue run empty while the
// output keeps its clock: the output then plays silence for audio that was captured in time but not
// yet delivered. When that audio arrives it is late by the silence played; playing it anyway would add
// the silence to the delay for good, and every such hiccup would push the queue further towards its
// limit. So the silence played after the queue ran empty (not the silence of a start) is owed: once
// the queue holds more than the start threshold again, as much of the oldest audio is skipped, and
// the delay comes back to the threshold's.
class LoopbackPassThroughQueue {
public:
    static constexpr std::size_t kStartThreshold = 10;
    static constexpr std::size_t kLatencyLimit = 20;
    static constexpr std::size_t kCapacity = 32;

    // Sizes the slots for buffers of at most `bufferBytes` and empties the queue.
    void Reset(std::size_t bufferBytes);
    // Empties the queue; playing waits for fresh buffers.
    void Clear();
    // Appends a copy of one captured buffer (cut to the slot size); with every slot taken the oldest
    // buffer is dropped first.
    void Push(const void* bytes, std::size_t size);
    // Fills one output buffer with queued bytes, or with silence while buffering. The first
    // `pastBytes` of it are for time already gone (the output dropped them): silence there was never
    // heard and is not owed.
    void Fill(void* out, std::size_t size, std::size_t pastBytes = 0);

    std::size_t Queued() const { return mCount; }
    bool Buffering() const { return mBuffering; }
    // Bytes of silence played since the queue ran empty, not yet made up by skipping late audio.
    std::size_t OwedBytes() const { return mOwedBytes; }

private:
    struct Slot {
        std::size_t offset = 0;
        std::size_t size = 0;
    };

    void DropOldest();
    void SkipLateAudio();
    std::uint8_t* SlotBytes(std::size_t slot) { return mStorage.data() + slot * mSlotBytes; }

    std::vector<std::uint8_t> mStorage;
    std::size_t mSlotBytes = 0;
    std::array<Slot, kCapacity> mSlotRecords{};
    std::size_t mHead = 0;
    std::size_t mCount = 0;
    bool mBuffering = true;
    // Whether anything was played since the last reset: silence before that is the start's.
    bool mPlayed = false;
    std::size_t mOwedBytes = 0;
};

}  // namespace AudioCapture
