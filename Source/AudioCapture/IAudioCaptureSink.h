#pragma once

#include "Source/Audio/AudioTypes.h"
#include "Source/AudioCapture/CaptureError.h"

namespace AudioCapture {

// Receives the captured stream: formats and buffers on the capture thread, errors on the main thread.
class IAudioCaptureSink {
public:
    virtual ~IAudioCaptureSink() = default;
    virtual void OnAudioInfo(const Audio::AudioInfo& info) = 0;
    virtual void OnAudioData(const Audio::AudioData& data) = 0;
    virtual void OnAudioDataError(CaptureError error) = 0;
};

}  // namespace AudioCapture
