#pragma once

#include "Source/Audio/AudioDevice.h"
#include "Source/Audio/AudioTypes.h"
#include "Source/AudioCapture/IAudioCaptureMethodHandler.h"

#include <cstdint>
#include <memory>

namespace AudioCapture {

class IAudioCaptureMethod {
public:
    virtual ~IAudioCaptureMethod() = default;
    // Prepares capture of the device; 0 on success, otherwise a CaptureError code.
    virtual std::int32_t Init(const Audio::AudioDevice& device, std::weak_ptr<IAudioCaptureMethodHandler> handler) = 0;
    virtual void Start() = 0;
    // Returns when no buffer is being delivered.
    virtual void Stop() = 0;
    // Switches to another device and keeps running when it was running.
    virtual void SetAudioDevice(const Audio::AudioDevice& device) = 0;
    virtual void GetAudioInfo(std::uint32_t& bitsPerSample, std::uint32_t& sampleRate, std::uint32_t& channels,
                              Audio::AudioSampleFormat& format, double& bufferDurationMs) = 0;
};

}  // namespace AudioCapture
