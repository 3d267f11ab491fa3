#pragma once

#include "Source/Audio/AudioDevice.h"
#include "Source/UI/IAudioSources.h"

#include <memory>

namespace Core {
class ICoreAccess;
}

namespace Corvane {

// The audio settings' choice of source, given to the core's audio capturer of the moment.
class CoreAudioSourceCapture : public IAudioSourceCapture {
public:
    explicit CoreAudioSourceCapture(std::weak_ptr<Core::ICoreAccess> coreAccess);

    void SetAudioSource(const AudioSource& source) override;

private:
    std::weak_ptr<Core::ICoreAccess> mCoreAccess;
};

AudioSource ToAudioSource(const Audio::AudioDevice& device);
Audio::AudioDevice ToAudioDevice(const AudioSource& source);

}  // namespace Corvane
