#include "Source/AudioCapture/LoopbackPassThroughQueue.h"

#include "Source/Audio/AudioLog.h"

#include <algorithm>
#include <cstring>

namespace AudioCapture {

void LoopbackPassThroughQueue::Reset(std::size_t bufferBytes) {
    slotBytes = bufferBytes;
    storage.assign(kCapacity * bufferBytes, 0);
    Clear();
}

void LoopbackPassThroughQueue::Clear() {
    head = 0;
    count = 0;
    buffering = true;
}

void LoopbackPassThroughQueue::Push(const void* bytes, std::size_t size) {
    if (slotBytes == 0) {
        return;
    }
    if (count == kCapacity) {
        Audio::Log("Dropping buffer due to high latency: %u\n", static_cast<unsigned>(count));
        DropOldest();
    }
    const std::size_t slot = (head + count) % kCapacity;
    const std::size_t kept = std::min(size, slotBytes);
    std::memcpy(SlotBytes(slot), bytes, kept);
    slotRecords[slot] = Slot{0, kept};
    ++count;
}

void LoopbackPassThroughQueue::DropOldest() {
    head = (head + 1) % kCapacity;
    --count;
}

void LoopbackPassThroughQueue::Fill(void* out, std::size_t size) {
    auto* into = static_cast<std::uint8_t*>(out);
    std::size_t position = 0;
    while (position < size) {
        if ((buffering && count < kStartThreshold) || count == 0) {
            buffering = true;
            std::memset(into + position, 0, size - position);
            return;
        }
        buffering = false;
        if (count > kLatencyLimit) {
            Audio::Log("Dropping buffer due to high latency: %u\n", static_cast<unsigned>(count));
            DropOldest();
            continue;
        }
        Slot& oldest = slotRecords[head];
        const std::size_t copied = std::min(size - position, oldest.size - oldest.offset);
        std::memcpy(into + position, SlotBytes(head) + oldest.offset, copied);
        position += copied;
        oldest.offset += copied;
        if (oldest.offset == oldest.size) {
            DropOldest();
        }
    }
}

}  // namespace AudioCapture
