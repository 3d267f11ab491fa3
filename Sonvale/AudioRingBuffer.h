/*
 * A byte ring that one side writes and another reads without ever waiting for each other: a
 * writer that overtakes the reader pushes it along, a reader that would pass the writer jumps
 * back to the most recent bytes. Each ring has a one-byte spin lock held only while copying.
 */
#ifndef SONVALE_AUDIO_RING_BUFFER_H
#define SONVALE_AUDIO_RING_BUFFER_H

#include "Sonvale/SonvaleAudioTypes.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct AudioRingBuffer {
    uint8_t* buffer;
    uint32_t size;
    uint32_t writePosition;
    uint32_t readPosition;
    uint8_t hasData; /* a write happened since the last Init or Clear */
    uint8_t resync;  /* the next read restarts just behind the writer */
    uint8_t full;    /* the last write ended exactly on the read position */
    uint8_t lock;    /* 0 free, 1 held */
} AudioRingBuffer;

SONVALE_EXPORT void AudioRingBufferInit(AudioRingBuffer* ring, uint32_t size);
SONVALE_EXPORT void AudioRingBufferReset(AudioRingBuffer* ring);
SONVALE_EXPORT void AudioRingBufferClear(AudioRingBuffer* ring);
SONVALE_EXPORT void AudioRingBufferWrite(AudioRingBuffer* ring, const void* source, uint32_t byteCount);
SONVALE_EXPORT void AudioRingBufferRead(AudioRingBuffer* ring, void* destination, uint32_t byteCount);

#ifdef __cplusplus
}

namespace Sonvale {
// Reads like AudioRingBufferRead when the ring has received data, else fills with zeros; one lock.
void AudioRingBufferReadOrSilence(AudioRingBuffer* ring, void* destination, uint32_t byteCount);
} // namespace Sonvale
#endif

#endif
