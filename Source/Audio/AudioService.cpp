#include "Source/Audio/AudioService.h"

#include "Source/Audio/AudioLog.h"

namespace Audio {

void AudioService::GetAudioDevices(std::vector<AudioDevice>&) {}

void AudioService::RegisterAudioNotificationSink(const std::shared_ptr<IAudioNotificationSink>& sink) {
    std::lock_guard<std::mutex> lock(mSinkMutex);
    for (const auto& entry : mSinks) {
        if (entry.lock() == sink) {
            Log("Trying to register an audio notification sink that is already registered!\n");
            return;
        }
    }
    mSinks.push_back(sink);
}

std::int32_t AudioService::Init(MainThreadQueue mainThreadQueue) {
    mQueue = std::move(mainThreadQueue);
    return 0;
}

void AudioService::UnInit() {}

void AudioService::OnAudioDeviceAdded(const AudioDevice& device) {
    Notify(Kind::Added, device, -1);
}

void AudioService::OnAudioDeviceRemoved(const AudioDevice& device) {
    Notify(Kind::Removed, device, -1);
}

void AudioService::OnDefaultAudioDeviceChanged(const AudioDevice& device) {
    Notify(Kind::DefaultChanged, device, -1);
}

void AudioService::OnAudioDeviceChanged(const AudioDevice& device, std::int32_t change) {
    Notify(Kind::Changed, device, change);
}

void AudioService::Notify(Kind kind, const AudioDevice& device, std::int32_t change) {
    if (OnMainThread()) {
        Deliver(kind, device, change);
        return;
    }
    if (!mQueue) {
        return;
    }
    // The queued call keeps the service alive until it has been delivered. A service already being
    // destroyed (its worker finishing a refresh) has nobody left to tell.
    auto self = weak_from_this().lock();
    if (!self) {
        return;
    }
    mQueue([self, kind, device, change] { self->Deliver(kind, device, change); });
}

void AudioService::Deliver(Kind kind, const AudioDevice& device, std::int32_t change) {
    std::lock_guard<std::mutex> lock(mSinkMutex);
    for (const auto& entry : mSinks) {
        auto sink = entry.lock();
        if (!sink) {
            continue;
        }
        switch (kind) {
        case Kind::Added:
            sink->OnAudioDeviceAdded(device);
            break;
        case Kind::Removed:
            sink->OnAudioDeviceRemoved(device);
            break;
        case Kind::DefaultChanged:
            sink->OnDefaultAudioDeviceChanged(device);
            break;
        case Kind::Changed:
            sink->OnAudioDeviceChanged(device, change);
            break;
        }
    }
}

}  // namespace Audio
