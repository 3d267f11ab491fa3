#pragma once

#include "Source/Audio/IAudioService.h"

#include <mutex>

namespace Audio {

// What every platform's audio service shares: the registry of notification receivers and the
// delivery of notifications on the main thread. Calling a notification operation on the service fans
// it out to every live receiver; raised on another thread it is queued for the main thread.
class AudioService : public IAudioService,
                     public IAudioNotificationSink,
                     public std::enable_shared_from_this<AudioService> {
public:
    void GetAudioDevices(std::vector<AudioDevice>& devices) override;
    void RegisterAudioNotificationSink(const std::shared_ptr<IAudioNotificationSink>& sink) override;
    std::int32_t Init(MainThreadQueue mainThreadQueue) override;
    void UnInit() override;

    void OnAudioDeviceAdded(const AudioDevice& device) override;
    void OnAudioDeviceRemoved(const AudioDevice& device) override;
    void OnDefaultAudioDeviceChanged(const AudioDevice& device) override;
    void OnAudioDeviceChanged(const AudioDevice& device, std::int32_t change) override;

protected:
    enum class Kind : std::int32_t { DefaultChanged, Added, Removed, Changed };

private:
    void Notify(Kind kind, const AudioDevice& device, std::int32_t change);
    void Deliver(Kind kind, const AudioDevice& device, std::int32_t change);

    std::vector<std::weak_ptr<IAudioNotificationSink>> mSinks;
    MainThreadQueue mQueue;
    std::mutex mSinkMutex;
};

}  // namespace Audio
