#pragma once

#include "Source/Audio/AudioDevice.h"
#include "Source/Audio/AudioTypes.h"
#include "Source/AudioCapture/IAudioCaptureSink.h"

#include <memory>

namespace AudioCapture {

// The application's entry point for captured audio.
class IAudioCapturer {
public:
    virtual ~IAudioCapturer() = default;
    virtual void SetAudioDevice(const Audio::AudioDevice& device) = 0;
    virtual const Audio::AudioDevice& GetAudioDevice() const = 0;
    virtual void AddSink(std::weak_ptr<IAudioCaptureSink> sink) = 0;
    virtual void RemoveSink(const IAudioCaptureSink* sink) = 0;
    virtual void Start(bool keepSelectedDevice) = 0;
    virtual void Stop() = 0;
    virtual double GetCaptureRate() = 0;
    virtual float GetOverrunRatio() = 0;
    virtual Audio::AudioInfo GetAudioInfo() = 0;
};

}  // namespace AudioCapture
