#pragma once

#include "Source/UI/IAudioSources.h"

#include <memory>
#include <vector>

namespace Audio {
class IAudioNotificationSink;
}

namespace Core {
class ICoreAccess;
}

namespace Corvane {

// The audio sources of the core's audio service, for the audio settings: the list, and its events
// handed on to the registered sinks (kept weakly, each once).
class CoreAudioSources : public IAudioSourceService {
public:
    explicit CoreAudioSources(std::weak_ptr<Core::ICoreAccess> coreAccess);

    std::vector<AudioSource> GetSources() override;
    void RegisterSink(const std::weak_ptr<IAudioSourceSink>& sink) override;

private:
    std::weak_ptr<Core::ICoreAccess> mCoreAccess;
    std::vector<std::weak_ptr<IAudioSourceSink>> mSinks;
    // The audio service keeps its receivers weakly: the relay of each registered sink lives here.
    std::vector<std::shared_ptr<Audio::IAudioNotificationSink>> mRelays;
};

}  // namespace Corvane
