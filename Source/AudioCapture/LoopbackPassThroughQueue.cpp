#include "Source/AudioCapture/LoopbackPassThroughQueue.h"

#include "Source/Audio/AudioLog.h"

#include <algorithm>
#include <cstring>

namespace AudioCapture {

void LoopbackPassThroughQueue::Reset(std::size_t bufferBytes) {
    mSlotBytes = bufferBytes;
    mStorage.assign(kCapacity * bufferBytes, 0);
    Clear();
}

void LoopbackPassThroughQueue::Clear() {
    mHead = 0;
    mCount = 0;
    mBuffering = true;
    mPlayed = false;
    mOwedBytes = 0;
}

void LoopbackPassThroughQueue::Push(const void* bytes, std::size_t size) {
    if (mSlotBytes == 0) {
        return;
    }
    if (mCount == kCapacity) {
        Audio::Log("Dropping buffer due to high latency: %u\n", static_cast<unsigned>(mCount));
        DropOldest();
    }
    const std::size_t slot = (mHead + mCount) % kCapacity;
    const std::size_t kept = std::min(size, mSlotBytes);
    std::memcpy(SlotBytes(slot), bytes, kept);
    mSlotRecords[slot] = Slot{0, kept};
    ++mCount;
    if (!mBuffering) {
        SkipLateAudio();
    }
}

void LoopbackPassThroughQueue::SkipLateAudio() {
    if (mOwedBytes == 0 || mCount <= kStartThreshold) {
        return;
    }
    std::size_t skipped = 0;
    while (mOwedBytes > 0 && mCount > kStartThreshold) {
        const Slot& oldest = mSlotRecords[mHead];
        const std::size_t left = oldest.size - oldest.offset;
        mOwedBytes -= std::min(mOwedBytes, left);
        skipped += left;
        DropOldest();
    }
    Audio::Log("Skipped %u bytes of audio that came late\n", static_cast<unsigned>(skipped));
}

void LoopbackPassThroughQueue::DropOldest() {
    mHead = (mHead + 1) % kCapacity;
    --mCount;
}

void LoopbackPassThroughQueue::Fill(void* out, std::size_t size, std::size_t pastBytes) {
    auto* into = static_cast<std::uint8_t*>(out);
    std::size_t position = 0;
    while (position < size) {
        if ((mBuffering && mCount < kStartThreshold) || mCount == 0) {
            mBuffering = true;
            std::memset(into + position, 0, size - position);
            const std::size_t heard = size - std::max(position, std::min(pastBytes, size));
            if (mPlayed) {
                // At most what the limit would have dropped anyway is owed.
                mOwedBytes = std::min(mOwedBytes + heard, kLatencyLimit * mSlotBytes);
            }
            return;
        }
        mBuffering = false;
        mPlayed = true;
        SkipLateAudio();
        if (mCount > kLatencyLimit) {
            Audio::Log("Dropping buffer due to high latency: %u\n", static_cast<unsigned>(mCount));
            DropOldest();
            continue;
        }
        Slot& oldest = mSlotRecords[mHead];
        const std::size_t copied = std::min(size - position, oldest.size - oldest.offset);
        std::memcpy(into + position, SlotBytes(mHead) + oldest.offset, copied);
        position += copied;
        oldest.offset += copied;
        if (oldest.offset == oldest.size) {
            DropOldest();
        }
    }
}

}  // namespace AudioCapture
