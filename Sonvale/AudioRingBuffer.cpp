#include "Sonvale/AudioRingBuffer.h"

#include "Sonvale/SystemLog.h"

#include <cstdlib>
#include <cstring>

namespace {

void Lock(AudioRingBuffer* ring) {
    for (;;) {
        uint8_t expected = 0;
        if (__atomic_compare_exchange_n(&ring->lock, &expected, 1, false, __ATOMIC_ACQUIRE, __ATOMIC_RELAXED)) {
            return;
        }
    }
}

void Unlock(AudioRingBuffer* ring) { __atomic_exchange_n(&ring->lock, 0, __ATOMIC_RELEASE); }

void Copy(void* destination, const void* source, uint32_t count) {
    if (count != 0) {
        std::memcpy(destination, source, count);
    }
}

// Positions and flags of an empty ring; the buffer is left as it is.
void Empty(AudioRingBuffer* ring) {
    ring->writePosition = 0;
    ring->readPosition = 0;
    ring->hasData = 0;
    ring->full = 0;
    ring->resync = 1;
}

uint32_t Behind(uint32_t position, uint32_t count, uint32_t size) {
    return position >= count ? position - count : position + size - count;
}

// Whether reading count bytes from the read position would pass the writer. Besides the read
// that ends beyond the writer, a read that wraps around the end of the buffer and so runs past
// the writer counts too: it would return bytes older than one ring.
bool WouldPassWriter(const AudioRingBuffer* ring, uint32_t count) {
    const uint32_t r = ring->readPosition;
    const uint32_t w = ring->writePosition;
    const uint64_t end = uint64_t(r) + count;
    const uint64_t wrappedEnd = end > ring->size ? end - ring->size : end;
    const bool endsBeyondWriter = wrappedEnd > w && (r <= w || end > ring->size);
    if (ring->full) {
        return endsBeyondWriter;
    }
    const uint32_t available = r <= w ? w - r : w + ring->size - r;
    return endsBeyondWriter || count > available;
}

void WriteLocked(AudioRingBuffer* ring, const uint8_t* source, uint32_t count) {
    const uint32_t size = ring->size;
    const uint32_t w = ring->writePosition;
    const uint32_t r = ring->readPosition;
    const uint32_t first = count < size - w ? count : size - w;
    Copy(ring->buffer + w, source, first);
    if (ring->full || (w < r && w + first > r)) {
        Sonvale::LogError("Ring buffer write operation faster than reading 1");
        ring->readPosition = w < size ? w : 0;
    }
    ring->writePosition = w + first >= size ? 0 : w + first;

    const uint32_t rest = count - first;
    if (rest != 0) {
        const uint32_t restStart = ring->writePosition;
        Copy(ring->buffer + restStart, source + first, rest);
        if (restStart < ring->readPosition && restStart + rest > ring->readPosition) {
            Sonvale::LogError("Ring buffer write operation faster than reading 2");
            ring->readPosition = restStart;
        }
        ring->writePosition = restStart + rest >= size ? 0 : restStart + rest;
    }
    ring->hasData = 1;
    ring->full = ring->writePosition == ring->readPosition ? 1 : 0;
}

void ReadLocked(AudioRingBuffer* ring, uint8_t* destination, uint32_t count) {
    const uint32_t size = ring->size;
    if (ring->resync) {
        ring->readPosition = Behind(ring->writePosition, count, size);
        ring->resync = 0;
    }
    if (WouldPassWriter(ring, count)) {
        ring->readPosition = Behind(ring->writePosition, count, size);
    }
    const uint32_t r = ring->readPosition;
    const uint32_t first = count < size - r ? count : size - r;
    if (first == 0) {
        return;
    }
    Copy(destination, ring->buffer + r, first);
    ring->readPosition = r + first >= size ? 0 : r + first;
    const uint32_t rest = count - first;
    if (rest != 0) {
        Copy(destination + first, ring->buffer, rest);
        ring->readPosition = rest >= size ? 0 : rest;
    }
    ring->full = 0;
}

} // namespace

extern "C" {

void AudioRingBufferInit(AudioRingBuffer* ring, uint32_t size) {
    // Allocate before taking the lock so that a reader never spins while memory is found.
    auto* fresh = static_cast<uint8_t*>(std::calloc(size == 0 ? 1 : size, 1));
    Lock(ring);
    uint8_t* previous = ring->buffer;
    ring->buffer = fresh;
    ring->size = fresh != nullptr ? size : 0;
    Empty(ring);
    Unlock(ring);
    std::free(previous);
}

void AudioRingBufferReset(AudioRingBuffer* ring) {
    Lock(ring);
    uint8_t* previous = ring->buffer;
    ring->buffer = nullptr;
    ring->size = 0;
    Empty(ring);
    Unlock(ring);
    std::free(previous);
}

void AudioRingBufferClear(AudioRingBuffer* ring) {
    Lock(ring);
    Empty(ring);
    Unlock(ring);
}

void AudioRingBufferWrite(AudioRingBuffer* ring, const void* source, uint32_t byteCount) {
    Lock(ring);
    if (byteCount > ring->size) {
        const uint32_t size = ring->size;
        Unlock(ring);
        Sonvale::LogError("Trying to write too much data in the audio ring buffer: %u %u", byteCount, size);
        return;
    }
    WriteLocked(ring, static_cast<const uint8_t*>(source), byteCount);
    Unlock(ring);
}

void AudioRingBufferRead(AudioRingBuffer* ring, void* destination, uint32_t byteCount) {
    Lock(ring);
    if (byteCount > ring->size) {
        const uint32_t size = ring->size;
        Unlock(ring);
        Sonvale::LogError("Trying to read too much data in the audio ring buffer: %u %u", byteCount, size);
        return;
    }
    ReadLocked(ring, static_cast<uint8_t*>(destination), byteCount);
    Unlock(ring);
}

} // extern "C"

namespace Sonvale {

void AudioRingBufferReadOrSilence(AudioRingBuffer* ring, void* destination, uint32_t byteCount) {
    Lock(ring);
    if (!ring->hasData) {
        Unlock(ring);
        std::memset(destination, 0, byteCount);
        return;
    }
    if (byteCount > ring->size) {
        const uint32_t size = ring->size;
        Unlock(ring);
        LogError("Trying to read too much data in the audio ring buffer: %u %u", byteCount, size);
        return;
    }
    ReadLocked(ring, static_cast<uint8_t*>(destination), byteCount);
    Unlock(ring);
}

} // namespace Sonvale
