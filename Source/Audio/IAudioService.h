#pragma once

#include "Source/Audio/AudioDevice.h"
#include "Source/Audio/IAudioNotificationSink.h"
#include "Source/Audio/MainThreadQueue.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace Audio {

// The one place that knows which audio sources can be captured.
class IAudioService {
public:
    virtual ~IAudioService() = default;
    virtual void GetAudioDevices(std::vector<AudioDevice>& devices) = 0;
    virtual void RegisterAudioNotificationSink(const std::shared_ptr<IAudioNotificationSink>& sink) = 0;
    // 0 on success. The queue carries notifications raised on other threads to the main thread.
    virtual std::int32_t Init(MainThreadQueue mainThreadQueue) = 0;
    virtual void UnInit() = 0;
};

}  // namespace Audio
