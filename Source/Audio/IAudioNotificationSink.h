#pragma once

#include "Source/Audio/AudioDevice.h"

#include <cstdint>

namespace Audio {

// Receives changes of the set of capturable sources, always on the main thread.
class IAudioNotificationSink {
public:
    virtual ~IAudioNotificationSink() = default;
    virtual void OnAudioDeviceAdded(const AudioDevice& device) = 0;
    virtual void OnAudioDeviceRemoved(const AudioDevice& device) = 0;
    virtual void OnDefaultAudioDeviceChanged(const AudioDevice& device) = 0;
    // change 0: the name changed.
    virtual void OnAudioDeviceChanged(const AudioDevice& device, std::int32_t change) = 0;
};

}  // namespace Audio
