#pragma once

#include "Source/Audio/AudioTypes.h"
#include "Source/AudioCapture/CaptureError.h"

#include <cstdint>

namespace AudioCapture {

// How a capture method reports its format, its buffers (on its capture thread) and its errors.
class IAudioCaptureMethodHandler {
public:
    virtual ~IAudioCaptureMethodHandler() = default;
    virtual void OnAudioInfo(std::uint32_t bitsPerSample, std::uint32_t sampleRate, std::uint32_t channels,
                             Audio::AudioSampleFormat format, double bufferDurationMs) = 0;
    virtual void OnAudioData(const void* samples, std::uint32_t frames, float noiseFloor, float gain) = 0;
    virtual void OnAudioDataError(CaptureError error) = 0;
};

}  // namespace AudioCapture
