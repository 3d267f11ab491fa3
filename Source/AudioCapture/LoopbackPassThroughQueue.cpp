#include "Source/AudioCapture/LoopbackPassThroughQueue.h"

#include "Source/Audio/AudioLog.h"

#include <algorithm>
#include <cstring>
#include <utility>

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
}

void LoopbackPassThroughQueue::DropOldest() {
    mHead = (mHead + 1) % kCapacity;
    --mCount;
}

void LoopbackPassThroughQueue::DropOverLimit(std::size_t heldBytes) {
    const std::size_t held = heldBytes / mSlotBytes;
    while (mCount > 0 && mCount + held > kLatencyLimit) {
        Audio::Log("Dropping buffer due to high latency: %u\n", static_cast<unsigned>(mCount + held));
        DropOldest();
    }
}

std::size_t LoopbackPassThroughQueue::CopyOldest(std::uint8_t* out, std::size_t size) {
    Slot& oldest = mSlotRecords[mHead];
    const std::size_t copied = std::min(size, oldest.size - oldest.offset);
    std::memcpy(out, SlotBytes(mHead) + oldest.offset, copied);
    oldest.offset += copied;
    if (oldest.offset == oldest.size) {
        DropOldest();
    }
    return copied;
}

std::size_t LoopbackPassThroughQueue::Fill(void* out, std::size_t size, std::size_t heldBytes, std::size_t pastBytes) {
    if (mSlotBytes == 0 || (mBuffering && mCount < kStartThreshold)) {
        return 0;
    }
    auto* into = static_cast<std::uint8_t*>(out);
    std::size_t position = 0;
    if (std::exchange(mBuffering, false)) {
        // Time the output played before the start was silence: nothing queued belongs there.
        position = std::min(pastBytes, size);
        std::memset(into, 0, position);
    }
    const std::size_t lateFrom = position;
    DropOverLimit(heldBytes);
    while (position < size && mCount > 0) {
        position += CopyOldest(into + position, size - position);
    }
    if (pastBytes > lateFrom && position > lateFrom) {
        const std::size_t late = std::min(pastBytes, position) - lateFrom;
        Audio::Log("Skipped %u bytes of audio that came late\n", static_cast<unsigned>(late));
    }
    return position;
}

}  // namespace AudioCapture
