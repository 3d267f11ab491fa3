#include "Source/UI/CoreAudioSources.h"

#include "Source/Audio/IAudioNotificationSink.h"
#include "Source/Audio/IAudioService.h"
#include "Source/Platform/ICoreAccess.h"
#include "Source/UI/CoreAudioSourceCapture.h"

namespace Corvane {

namespace {

// Hands the audio service's events to one settings sink while it lives.
class SinkRelay : public Audio::IAudioNotificationSink {
public:
    explicit SinkRelay(std::weak_ptr<IAudioSourceSink> sink) : mSink(std::move(sink)) {}
    void OnAudioDeviceAdded(const Audio::AudioDevice& device) override {
        if (const auto sink = mSink.lock())
            sink->OnAudioDeviceAdded(ToAudioSource(device));
    }
    void OnAudioDeviceRemoved(const Audio::AudioDevice& device) override {
        if (const auto sink = mSink.lock())
            sink->OnAudioDeviceRemoved(ToAudioSource(device));
    }
    void OnDefaultAudioDeviceChanged(const Audio::AudioDevice& device) override {
        if (const auto sink = mSink.lock())
            sink->OnDefaultAudioDeviceChanged(ToAudioSource(device));
    }
    void OnAudioDeviceChanged(const Audio::AudioDevice& device, std::int32_t change) override {
        if (const auto sink = mSink.lock())
            sink->OnAudioDeviceChanged(ToAudioSource(device), change);
    }

private:
    std::weak_ptr<IAudioSourceSink> mSink;
};

}  // namespace

CoreAudioSources::CoreAudioSources(std::weak_ptr<Core::ICoreAccess> coreAccess) : mCoreAccess(std::move(coreAccess)) {}

std::vector<AudioSource> CoreAudioSources::GetSources() {
    const auto core = mCoreAccess.lock();
    const auto service = core ? core->GetAudioService() : nullptr;
    std::vector<AudioSource> sources;
    if (!service) {
        return sources;
    }
    std::vector<Audio::AudioDevice> devices;
    service->GetAudioDevices(devices);
    sources.reserve(devices.size());
    for (const auto& device : devices) {
        sources.push_back(ToAudioSource(device));
    }
    return sources;
}

void CoreAudioSources::RegisterSink(const std::weak_ptr<IAudioSourceSink>& sink) {
    for (const auto& registered : mSinks) {
        if (!registered.owner_before(sink) && !sink.owner_before(registered)) {
            return;
        }
    }
    const auto core = mCoreAccess.lock();
    const auto service = core ? core->GetAudioService() : nullptr;
    if (!service) {
        return;
    }
    mSinks.push_back(sink);
    mRelays.push_back(std::make_shared<SinkRelay>(sink));
    service->RegisterAudioNotificationSink(mRelays.back());
}

}  // namespace Corvane
