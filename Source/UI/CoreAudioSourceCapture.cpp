#include "Source/UI/CoreAudioSourceCapture.h"

#include "Source/AudioCapture/IAudioCapturer.h"
#include "Source/Platform/ICoreAccess.h"

namespace Corvane {

CoreAudioSourceCapture::CoreAudioSourceCapture(std::weak_ptr<Core::ICoreAccess> coreAccess)
    : mCoreAccess(std::move(coreAccess)) {}

void CoreAudioSourceCapture::SetAudioSource(const AudioSource& source) {
    const auto core = mCoreAccess.lock();
    if (const auto capturer = core ? core->GetAudioCapturer() : nullptr) {
        capturer->SetAudioDevice(ToAudioDevice(source));
    }
}

AudioSource ToAudioSource(const Audio::AudioDevice& device) {
    return AudioSource{device.name, device.id, device.icon, device.isDefault, device.isOutput, device.isApplication};
}

Audio::AudioDevice ToAudioDevice(const AudioSource& source) {
    return Audio::AudioDevice{source.name,      source.uid,      source.icon,
                              source.isDefault, source.isOutput, source.isApplication};
}

}  // namespace Corvane
