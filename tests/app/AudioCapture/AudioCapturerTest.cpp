#include "common/app/AudioLogRecorder.h"
#include "common/app/CaptureRecorder.h"
#include "common/app/MainThreadList.h"

#include "Source/Audio/AudioService.h"
#include "Source/AudioCapture/AudioCapturer.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

using Audio::AudioDevice;
using AudioCapture::AudioCapturer;
using AudioCapture::CaptureError;

AudioDevice Entry(const std::wstring& id, bool isDefault, bool isOutput)
{
    AudioDevice device;
    device.id = id;
    device.name = id;
    device.isDefault = isDefault;
    device.isOutput = isOutput;
    return device;
}

class ListService : public Audio::AudioService {
public:
    void GetAudioDevices(std::vector<AudioDevice>& devices) override { devices = list; }
    std::vector<AudioDevice> list = {Entry(L"output", true, true), Entry(L"input", false, false),
                                     Entry(L"player", false, true)};
};

class ScriptedMethod : public AudioCapture::IAudioCaptureMethod {
public:
    std::int32_t Init(const AudioDevice& device, std::weak_ptr<AudioCapture::IAudioCaptureMethodHandler> newHandler) override
    {
        handler = std::move(newHandler);
        log.push_back("init " + Id(device));
        return initResult;
    }
    void Start() override { log.push_back("start"); }
    void Stop() override { log.push_back("stop"); }
    void SetAudioDevice(const AudioDevice& device) override { log.push_back("device " + Id(device)); }
    void GetAudioInfo(std::uint32_t& bits, std::uint32_t& rate, std::uint32_t& channels,
                      Audio::AudioSampleFormat& format, double& duration) override
    {
        bits = 32;
        rate = 48000;
        channels = 2;
        format = Audio::AudioSampleFormat::Float32;
        duration = 21.333;
    }
    static std::string Id(const AudioDevice& device) { return std::string(device.id.begin(), device.id.end()); }

    std::int32_t initResult = 0;
    std::vector<std::string> log;
    std::weak_ptr<AudioCapture::IAudioCaptureMethodHandler> handler;
};

class Capturer : public ::testing::Test {
protected:
    std::shared_ptr<AudioCapturer> Make(bool automatic = true, const std::string& preferred = {})
    {
        service->Init(mainThread.Queue());
        AudioCapture::AudioCapturerContext context;
        context.audioService = service;
        context.mainThreadQueue = mainThread.Queue();
        context.settings = [this, automatic, preferred] {
            return AudioCapture::AudioDeviceSettings{automatic && automaticSetting, preferred};
        };
        context.reportAudioError = [this](CaptureError error) { reported.push_back(error); };
        context.createCaptureMethod = [this](AudioCapturer&) { return method; };
        auto capturer = AudioCapturer::Create(std::move(context), code);
        if (capturer) {
            capturer->AddSink(recorder);
        }
        return capturer;
    }

    corvane::test::MainThreadList mainThread;
    std::shared_ptr<ListService> service = std::make_shared<ListService>();
    std::shared_ptr<ScriptedMethod> method = std::make_shared<ScriptedMethod>();
    std::shared_ptr<corvane::test::CaptureRecorder> recorder = std::make_shared<corvane::test::CaptureRecorder>();
    std::vector<CaptureError> reported;
    std::int32_t code = -1;
    bool automaticSetting = true;
};

TEST_F(Capturer, MissingPreferredDeviceSelectsTheDefault)
{
    auto capturer = Make(false, "gone");
    ASSERT_TRUE(capturer);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(capturer->GetAudioDevice().id, L"output");
    EXPECT_EQ(method->log, std::vector<std::string>{"init output"});
}

TEST_F(Capturer, FailuresOfInitAreItsCodes)
{
    corvane::test::AudioLogRecorder log;
    service->list = {Entry(L"a", false, true)};
    EXPECT_FALSE(Make());
    EXPECT_EQ(code, 1);
    EXPECT_EQ(log.Count("Warning no default audio device is found!\n"), 1);

    service->list.clear();
    EXPECT_FALSE(Make());
    EXPECT_EQ(code, 1);
    EXPECT_EQ(log.Count("Error audio list is empty!"), 1);

    service->list = {Entry(L"output", true, true)};
    method->initResult = 2;
    EXPECT_FALSE(Make());
    EXPECT_EQ(code, 2);
}

TEST_F(Capturer, VideoSyncStandsInTheDefaultForAMicrophone)
{
    auto capturer = Make(false, "input");
    ASSERT_TRUE(capturer);
    method->log.clear();
    capturer->Start(false);
    EXPECT_EQ(method->log, (std::vector<std::string>{"device output", "start"}));
    method->handler.lock()->OnAudioData(nullptr, 0, 0.003f, 1.0f);
    EXPECT_FALSE(recorder->Latest().fromInput);

    // A choice made meanwhile waits for the stop.
    capturer->SetAudioDevice(Entry(L"player", false, true));
    EXPECT_EQ(method->log.size(), 2u);
    capturer->Stop();
    EXPECT_EQ(method->log, (std::vector<std::string>{"device output", "start", "stop", "device player"}));

    method->log.clear();
    capturer->SetAudioDevice(Entry(L"input", false, false));
    capturer->Start(true);
    EXPECT_EQ(method->log, (std::vector<std::string>{"device input", "start"}));
    method->handler.lock()->OnAudioData(nullptr, 0, 0.05f, 1.0f);
    EXPECT_TRUE(recorder->Latest().fromInput);
    capturer->SetAudioDevice(Entry(L"input", false, false));
    EXPECT_EQ(method->log.size(), 2u) << "the same id leaves the method alone";
}

TEST_F(Capturer, RemovedAndNewDefaultDevicesAreFollowed)
{
    auto capturer = Make(false, "player");
    ASSERT_TRUE(capturer);
    method->log.clear();
    capturer->OnAudioDeviceRemoved(Entry(L"player", false, true));
    EXPECT_EQ(capturer->GetAudioDevice().id, L"output");
    EXPECT_EQ(method->log, std::vector<std::string>{"device output"});

    capturer->OnAudioDeviceRemoved(Entry(L"unknown", false, true));
    EXPECT_EQ(capturer->GetDevices().size(), 2u);

    automaticSetting = false;
    capturer->OnDefaultAudioDeviceChanged(Entry(L"input", true, false));
    EXPECT_EQ(capturer->GetDefaultDevice().id, L"input");
    EXPECT_EQ(capturer->GetAudioDevice().id, L"output") << "not automatic: only the flags change";
    EXPECT_TRUE(capturer->GetDevices()[1].isDefault);
    EXPECT_FALSE(capturer->GetDevices()[0].isDefault);
}

TEST_F(Capturer, DefaultNotificationSwitchesWhenAutomatic)
{
    auto capturer = Make(true);
    ASSERT_TRUE(capturer);
    method->log.clear();
    capturer->OnDefaultAudioDeviceChanged(Entry(L"player", true, true));
    EXPECT_EQ(capturer->GetAudioDevice().id, L"player");
    EXPECT_EQ(method->log, std::vector<std::string>{"device player"});
}

TEST_F(Capturer, FormatResetsTheRateMeterAndErrorsWaitForTheMainThread)
{
    auto capturer = Make();
    ASSERT_TRUE(capturer);
    auto handler = method->handler.lock();
    handler->OnAudioInfo(32, 48000, 2, Audio::AudioSampleFormat::Float32, 21.333);
    EXPECT_EQ(recorder->Info().sampleRate, 48000u);
    const std::vector<float> silence(2 * 1024, 0.0f);
    for (int i = 0; i < 5; ++i) {
        handler->OnAudioData(silence.data(), 1024, 0.003f, 1.0f);
    }
    EXPECT_GT(capturer->GetCaptureRate(), 0.0);
    EXPECT_EQ(capturer->GetAudioInfo().bufferDurationMs, 21.333);

    std::thread([&] { handler->OnAudioDataError(CaptureError::SourceLost); }).join();
    EXPECT_TRUE(recorder->Errors().empty());
    EXPECT_TRUE(reported.empty());
    mainThread.RunPending();
    EXPECT_EQ(recorder->Errors(), std::vector<CaptureError>{CaptureError::SourceLost});
    EXPECT_EQ(reported, std::vector<CaptureError>{CaptureError::SourceLost});
}

TEST_F(Capturer, SinksRegisterOnceAndUnknownRemovalsAreLogged)
{
    corvane::test::AudioLogRecorder log;
    auto capturer = Make();
    ASSERT_TRUE(capturer);
    capturer->AddSink(recorder);
    EXPECT_EQ(log.Count("Trying to register an audio capture sink that is already registered!\n"), 1);
    corvane::test::CaptureRecorder stranger;
    capturer->RemoveSink(&stranger);
    EXPECT_EQ(log.Count("Could not find audio capture sink to unregister!\n"), 1);
    capturer->RemoveSink(recorder.get());
    method->handler.lock()->OnAudioData(nullptr, 0, 0.003f, 1.0f);
    EXPECT_EQ(recorder->Buffers(), 0);
}

}  // namespace
