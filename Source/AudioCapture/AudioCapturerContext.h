#pragma once

#include "Source/Audio/IAudioService.h"
#include "Source/Audio/MainThreadQueue.h"
#include "Source/AudioCapture/IAudioCaptureMethod.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace AudioCapture {

class AudioCapturer;

// The two Core settings the capturer reads.
struct AudioDeviceSettings {
    bool automaticAudioDevice = true;
    std::string preferredAudioDevice;  // a device id as UTF-8
};

// What the capturer takes from the program's services: the audio service, the main-thread queue, the
// settings, the core handler's audio error report and the platform's capture method factory.
struct AudioCapturerContext {
    std::shared_ptr<Audio::IAudioService> audioService;
    Audio::MainThreadQueue mainThreadQueue;
    std::function<AudioDeviceSettings()> settings;
    std::function<void(CaptureError)> reportAudioError;
    std::function<std::shared_ptr<IAudioCaptureMethod>(AudioCapturer&)> createCaptureMethod;
};

}  // namespace AudioCapture
