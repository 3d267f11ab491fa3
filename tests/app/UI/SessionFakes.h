#pragma once

#include "common/app/AppFakes.h"
#include "Source/AudioCapture/IAudioCapturer.h"
#include "Source/Light/Sync/IAudioLightSynchronizer.h"
#include "Source/Audio/AudioDevice.h"
#include "Source/Audio/IAudioService.h"
#include "qirstream/model/Bridge.h"
#include "qirstream/model/FeedbackMessage.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Corvane::test {

class FakeAudioCapturer : public AudioCapture::IAudioCapturer {
public:
    explicit FakeAudioCapturer(Journal& journal) : journal(journal) {}
    void SetAudioDevice(const Audio::AudioDevice& value) override { device = value; }
    const Audio::AudioDevice& GetAudioDevice() const override { return device; }
    void AddSink(std::weak_ptr<AudioCapture::IAudioCaptureSink>) override {}
    void RemoveSink(const AudioCapture::IAudioCaptureSink*) override {}
    void Start(bool keepSelectedDevice) override {
        journal.Record(std::string("audio capturer: Start ") + (keepSelectedDevice ? "music" : "assist"));
    }
    void Stop() override { journal.Record("audio capturer: Stop"); }
    double GetCaptureRate() override { return 0; }
    float GetOverrunRatio() override { return 0; }
    Audio::AudioInfo GetAudioInfo() override { return {}; }

    Journal& journal;
    Audio::AudioDevice device;
};

class FakeAudioService : public Audio::IAudioService {
public:
    void GetAudioDevices(std::vector<Audio::AudioDevice>& devices) override { devices.clear(); }
    void RegisterAudioNotificationSink(const std::shared_ptr<Audio::IAudioNotificationSink>&) override {}
    std::int32_t Init(Audio::MainThreadQueue) override { return 0; }
    void UnInit() override {}
};

class FakeAudioSynchronizer : public Qir::IAudioLightSynchronizer {
public:
    explicit FakeAudioSynchronizer(Journal& journal) : journal(journal) {}
    void Start() override { journal.Record("audio synchroniser: Start"); }
    void Stop() override { journal.Record("audio synchroniser: Stop"); }
    void SetPreset(unsigned preset) override { journal.Record("audio synchroniser: SetPreset " + std::to_string(preset)); }
    void GetChannelColor(int, double& r, double& g, double& b) override { r = g = b = 0; }
    unsigned GetPalette() override { return 0; }
    void SetPalette(unsigned) override {}
    double GetAverageFps() override { return 0; }
    float GetSlowdownRatio() override { return 0; }
    std::shared_ptr<Qir::IMusicConfig> GetMusicConfig() override { return {}; }
    void SetMusicDebugger(std::weak_ptr<Audio::IMusicAnalyserDebugger>) override {}

    Journal& journal;
};

// The recording fakes of the application tests with an audio capturer and an audio synchroniser.
struct SessionFakes : FakeEnvironment {
    SessionFakes() : FakeEnvironment(UpdateCheck::cannotStart, L"0.0.0.0") {
        audioCapturer = std::make_shared<FakeAudioCapturer>(journal);
        audioSynchronizer = std::make_shared<FakeAudioSynchronizer>(journal);
    }

    TarvoAppEnvironment Make() {
        auto environment = FakeEnvironment::Make();
        // Audio capture is available.
        environment.coreMakers.makeAudioService = [this](Core::ICoreAccess*) {
            journal.Record("make audio service");
            return std::make_pair(std::shared_ptr<Audio::IAudioService>(std::make_shared<FakeAudioService>()), 0);
        };
        environment.coreMakers.makeAudioCapturer = [this](const std::shared_ptr<Core::ICoreAccess>&, int& code) {
            code = 0;
            return std::shared_ptr<AudioCapture::IAudioCapturer>(audioCapturer);
        };
        environment.makeAudioSynchronizer = [this](const std::shared_ptr<Core::ICoreAccess>&) {
            return std::shared_ptr<Qir::IAudioLightSynchronizer>(audioSynchronizer);
        };
        return environment;
    }

    std::shared_ptr<FakeAudioCapturer> audioCapturer;
    std::shared_ptr<FakeAudioSynchronizer> audioSynchronizer;
};

}  // namespace Corvane::test
