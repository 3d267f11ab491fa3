#pragma once

#include <memory>
#include <string>
#include <vector>

namespace Corvane {

// One audio source: "output" (the system's sound), "input" (the default input device) or an
// application's sound (uid: the application's identifier).
struct AudioSource {
    std::wstring name;
    std::wstring uid;
    std::string icon;
    bool isDefault = false;
    bool isOutput = false;
    bool isApplication = false;
};

// Source events of the audio service, delivered on the GUI thread.
class IAudioSourceSink {
public:
    virtual ~IAudioSourceSink() = default;
    virtual void OnAudioDeviceAdded(const AudioSource& source) = 0;
    virtual void OnAudioDeviceRemoved(const AudioSource& source) = 0;
    virtual void OnDefaultAudioDeviceChanged(const AudioSource& source) = 0;
    virtual void OnAudioDeviceChanged(const AudioSource& source, int kind) = 0;
};

// The audio service's source list and its events.
class IAudioSourceService {
public:
    virtual ~IAudioSourceService() = default;
    virtual std::vector<AudioSource> GetSources() = 0;
    // Kept weakly; a second registration of the same sink is refused.
    virtual void RegisterSink(const std::weak_ptr<IAudioSourceSink>& sink) = 0;
};

// The audio capturer's choice of source.
class IAudioSourceCapture {
public:
    virtual ~IAudioSourceCapture() = default;
    virtual void SetAudioSource(const AudioSource& source) = 0;
};

}  // namespace Corvane
