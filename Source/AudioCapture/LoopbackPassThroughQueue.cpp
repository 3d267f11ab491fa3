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

void LoopbackPassThroughQueue::EndRunOfDropsWhileFull() {
    if (mDroppedWhileFull > 1) {
        Audio::Log("Dropped %u buffers due to high latency while the output took none\n",
                   static_cast<unsigned>(mDroppedWhileFull));
    }
    mDroppedWhileFull = 0;
}

void LoopbackPassThroughQueue::Clear() {
    EndRunOfDropsWhileFull();
    mHead = 0;
    mCount = 0;
    mBuffering = true;
    mSilenceBytes = 0;
    mOwedBytes = 0;
    mLeastQueued = kCapacity + kLatencyLimit;
    mWatchedBytes = 0;
    mWatchedRequests = 0;
}

void LoopbackPassThroughQueue::SkipLateAudio(std::size_t heldBytes) {
    // Audio of a hold-up that arrives after playing resumed would stand on top of the threshold for
    // good: as much of it as the output played silence for is skipped.
    std::size_t buffers = 0;
    std::size_t owed = mOwedBytes;
    // A buffer captured since the output last asked is no excess.
    while (owed > 0 && buffers + 1 < mCount && mCount - buffers + HeldBuffers(heldBytes) > kStartThreshold + 1) {
        const Slot& slot = mSlotRecords[(mHead + buffers) % kCapacity];
        owed -= std::min(owed, slot.size - slot.offset);
        ++buffers;
    }
    mOwedBytes = owed;
    SkipOldest(buffers, "that came late");
}

void LoopbackPassThroughQueue::WatchLastingExcess(std::size_t heldBytes) {
    mLeastQueued = std::min(mLeastQueued, mCount + HeldBuffers(heldBytes));
}

void LoopbackPassThroughQueue::SkipLastingExcess(std::size_t playedBytes) {
    mWatchedBytes += playedBytes;
    mWatchedRequests += playedBytes > 0 ? 1 : 0;
    // Over 10 requests as well: an output catching up on a hold-up takes many buffers in a few
    // requests, while what it holds is not yet known exactly.
    if (mWatchedBytes < kStartThreshold * mSlotBytes || mWatchedRequests < kStartThreshold) {
        return;
    }
    if (mLeastQueued > kStartThreshold + 1) {
        SkipOldest(mLeastQueued - kStartThreshold, "that the output took late");
    }
    mLeastQueued = kCapacity + kLatencyLimit;
    mWatchedBytes = 0;
    mWatchedRequests = 0;
}

void LoopbackPassThroughQueue::SkipOldest(std::size_t buffers, const char* why) {
    std::size_t skipped = 0;
    for (; buffers > 0 && mCount > 0; --buffers) {
        const Slot& oldest = mSlotRecords[mHead];
        skipped += oldest.size - oldest.offset;
        DropOldest();
    }
    if (skipped > 0) {
        Audio::Log("Skipped %u bytes of audio %s\n", static_cast<unsigned>(skipped), why);
    }
}

void LoopbackPassThroughQueue::Push(const void* bytes, std::size_t size) {
    if (mSlotBytes == 0) {
        return;
    }
    if (mCount == kCapacity) {
        // An output that takes nothing (a suspended device) would have this logged for every
        // captured buffer: the first drop of such a run is logged, the run's count when it ends.
        if (mDroppedWhileFull++ == 0) {
            Audio::Log("Dropping buffer due to high latency: %u\n", static_cast<unsigned>(mCount));
        }
        DropOldest();
    }
    const std::size_t slot = (mHead + mCount) % kCapacity;
    const std::size_t kept = std::min(size, mSlotBytes);
    std::memcpy(SlotBytes(slot), bytes, kept);
    mSlotRecords[slot] = Slot{0, kept};
    ++mCount;
}

std::size_t LoopbackPassThroughQueue::HeldBuffers(std::size_t heldBytes) const {
    return (heldBytes + mSlotBytes / 2) / mSlotBytes;
}

void LoopbackPassThroughQueue::DropOldest() {
    mHead = (mHead + 1) % kCapacity;
    --mCount;
}

void LoopbackPassThroughQueue::DropOverLimit(std::size_t heldBytes) {
    const std::size_t held = HeldBuffers(heldBytes);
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
    if (mSlotBytes == 0) {
        return 0;
    }
    EndRunOfDropsWhileFull();
    // The server's requests are not exact to the byte: less than half a buffer over is no sign of
    // an output that ran dry.
    if (!mBuffering && pastBytes > mSilenceBytes + mSlotBytes / 2) {
        mBuffering = true;
    }
    if (mBuffering) {
        if (mCount < kStartThreshold) {
            return 0;
        }
        Resume(pastBytes);
    }
    auto* into = static_cast<std::uint8_t*>(out);
    const std::size_t silence = std::min(mSilenceBytes, size);
    std::memset(into, 0, silence);
    mSilenceBytes -= silence;
    if (mSilenceBytes > 0) {
        return silence;
    }
    std::size_t position = silence;
    SkipLateAudio(heldBytes);
    DropOverLimit(heldBytes);
    WatchLastingExcess(heldBytes);
    while (position < size && mCount > 0) {
        position += CopyOldest(into + position, size - position);
    }
    SkipLastingExcess(position - silence);
    return position;
}

void LoopbackPassThroughQueue::Resume(std::size_t pastBytes) {
    mBuffering = false;
    // The time the output played while buffering was silence, and stays so: the output goes on from
    // where it is, with the newest 10 buffers; older ones came too late.
    mSilenceBytes = pastBytes;
    mOwedBytes = std::min(pastBytes, kLatencyLimit * mSlotBytes);
    mLeastQueued = kCapacity + kLatencyLimit;
    mWatchedBytes = 0;
    mWatchedRequests = 0;
    SkipOldest(mCount > kStartThreshold ? mCount - kStartThreshold : 0, "that came late");
}

}  // namespace AudioCapture
