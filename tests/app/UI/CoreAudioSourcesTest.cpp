#include "Source/Audio/AudioService.h"
#include "Source/AudioCapture/IAudioCapturer.h"
#include "Source/Platform/ICoreAccess.h"
#include "Source/UI/CoreAudioSourceCapture.h"
#include "Source/UI/CoreAudioSources.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Corvane {
namespace {

// The service's own registry of receivers (kept weakly) with a list of sources of the test's.
class FakeAudioService : public Audio::AudioService {
public:
    void GetAudioDevices(std::vector<Audio::AudioDevice>& list) override { list = devices; }

    std::vector<Audio::AudioDevice> devices;
};

class FakeAudioCapturer : public AudioCapture::IAudioCapturer {
public:
    void SetAudioDevice(const Audio::AudioDevice& chosen) override { device = chosen; }
    const Audio::AudioDevice& GetAudioDevice() const override { return device; }
    void AddSink(std::weak_ptr<AudioCapture::IAudioCaptureSink>) override {}
    void RemoveSink(const AudioCapture::IAudioCaptureSink*) override {}
    void Start(bool) override {}
    void Stop() override {}
    double GetCaptureRate() override { return 0.0; }
    float GetOverrunRatio() override { return 0.0f; }
    Audio::AudioInfo GetAudioInfo() override { return {}; }

    Audio::AudioDevice device;
};

class AudioCoreAccess : public Core::ICoreAccess {
public:
    std::weak_ptr<Core::ICoreHandler> GetCoreHandler() override { return {}; }
    std::shared_ptr<Util::IProcessExplorer> GetProcessExplorer() override { return {}; }
    std::shared_ptr<ScreenCapture::IMultiScreenCapturer> GetScreenCapturer() override { return {}; }
    std::shared_ptr<Graphics::IGraphicsDriver> GetGraphicsDriver() override { return {}; }
    std::shared_ptr<AudioCapture::IAudioCapturer> GetAudioCapturer() override { return capturer; }
    std::shared_ptr<Core::Config::ICoreConfigProvider> GetConfiguration() override { return {}; }
    std::shared_ptr<Qir::IQirAPI> GetQirAPI() override { return {}; }
    std::shared_ptr<Util::Executor> GetExecutor() override { return {}; }
    std::shared_ptr<Audio::IAudioService> GetAudioService() override { return service; }

    std::shared_ptr<FakeAudioService> service = std::make_shared<FakeAudioService>();
    std::shared_ptr<FakeAudioCapturer> capturer = std::make_shared<FakeAudioCapturer>();
};

class RecordingSink : public IAudioSourceSink {
public:
    void OnAudioDeviceAdded(const AudioSource& source) override { events.push_back(L"added " + source.uid); }
    void OnAudioDeviceRemoved(const AudioSource& source) override { events.push_back(L"removed " + source.uid); }
    void OnDefaultAudioDeviceChanged(const AudioSource& source) override { events.push_back(L"default " + source.uid); }
    void OnAudioDeviceChanged(const AudioSource& source, int kind) override {
        events.push_back(L"changed " + source.uid + L" " + std::to_wstring(kind));
    }
    std::vector<std::wstring> events;
};

TEST(CoreAudioSources, TheSettingsSeeTheServicesSourcesAndEvents) {
    auto core = std::make_shared<AudioCoreAccess>();
    core->service->devices = {{L"System sound", L"output", "", true, true, false},
                              {L"Player", L"org.example.player", "player.png", false, false, true}};
    CoreAudioSources sources(core);
    const auto list = sources.GetSources();
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].uid, L"output");
    EXPECT_TRUE(list[0].isDefault && list[0].isOutput);
    EXPECT_EQ(list[1].name, L"Player");
    EXPECT_EQ(list[1].icon, "player.png");
    EXPECT_TRUE(list[1].isApplication);

    // Registered twice, heard once; the events reach the sink through the service itself, which
    // keeps its receivers weakly (the relay must outlive the registration call).
    auto sink = std::make_shared<RecordingSink>();
    sources.RegisterSink(sink);
    sources.RegisterSink(sink);
    core->service->OnAudioDeviceAdded({L"Mic", L"input", "", false, false, false});
    core->service->OnAudioDeviceChanged({L"Player", L"org.example.player", "", false, false, true}, 2);
    EXPECT_EQ(sink->events, (std::vector<std::wstring>{L"added input", L"changed org.example.player 2"}));

    sink.reset();
    core->service->OnAudioDeviceRemoved({L"Mic", L"input", "", false, false, false});  // the settings are gone: nothing
}

TEST(CoreAudioSources, TheChosenSourceGoesToTheCapturer) {
    auto core = std::make_shared<AudioCoreAccess>();
    CoreAudioSourceCapture capture(core);
    capture.SetAudioSource({L"Player", L"org.example.player", "", false, false, true});
    EXPECT_EQ(core->capturer->device.id, L"org.example.player");
    EXPECT_TRUE(core->capturer->device.isApplication);
}

}  // namespace
}  // namespace Corvane
