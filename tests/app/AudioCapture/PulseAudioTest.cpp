#include "common/app/AudioLogRecorder.h"
#include "common/app/CaptureRecorder.h"
#include "common/app/MainThreadList.h"

#include "common/pulse/PulseServer.h"
#include "common/wait/Eventually.h"
#include "common/wait/SanitizerPace.h"

#include "Source/Audio/PlatformAudioService.h"
#include "Source/AudioCapture/AudioCapturer.h"
#include "Source/AudioCapture/PulseCaptureMethod.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <functional>
#include <sstream>

namespace {

using Audio::AudioDevice;
using AudioCapture::CaptureError;
using corvane::test::CaptureRecorder;
using corvane::test::MainThreadList;
using corvane::test::PulsePlayer;
using corvane::test::PulseServer;
using corvane::test::PulseServerOptions;

constexpr auto kWait = std::chrono::seconds(10);

class NotificationRecorder : public Audio::IAudioNotificationSink {
public:
    void OnAudioDeviceAdded(const AudioDevice& device) override { added.push_back(device); }
    void OnAudioDeviceRemoved(const AudioDevice& device) override { removed.push_back(device); }
    void OnDefaultAudioDeviceChanged(const AudioDevice&) override {}
    void OnAudioDeviceChanged(const AudioDevice&, std::int32_t) override {}

    static int Count(const std::vector<AudioDevice>& list, const std::wstring& id)
    {
        return static_cast<int>(
            std::count_if(list.begin(), list.end(), [&](const AudioDevice& device) { return device.id == id; }));
    }

    std::vector<AudioDevice> added;
    std::vector<AudioDevice> removed;
};

// A private sound server per test, with players and the program's service on it.
class PulseAudio : public ::testing::Test {
protected:
    void StartServer(const PulseServerOptions& options = {})
    {
        ASSERT_TRUE(server.Start(options)) << "pulseaudio did not start";
        server.UseForThisProcess();
    }

    std::string Signal(PulseServer::Signal kind, float amplitude, float frequency = 440.0f)
    {
        return server.WriteSignal(kind, 60.0, amplitude, frequency);
    }

    // Waits until the server lists `count` playing streams.
    bool WaitForStreams(int count)
    {
        return corvane::test::Eventually(
            [&] {
                const auto listed = server.Pactl({"list", "short", "sink-inputs"});
                return std::count(listed.output.begin(), listed.output.end(), '\n') >= count;
            },
            kWait);
    }

    void MakeService()
    {
        std::int32_t code = -1;
        service = Audio::PlatformAudioService::Create(mainThread.Queue(), code);
        ASSERT_EQ(code, 0);
        ASSERT_TRUE(service);
    }

    std::shared_ptr<AudioCapture::AudioCapturer> MakeCapturer(const std::string& preferred = {})
    {
        AudioCapture::AudioCapturerContext context;
        context.audioService = service;
        context.mainThreadQueue = mainThread.Queue();
        context.settings = [preferred] {
            return AudioCapture::AudioDeviceSettings{preferred.empty(), preferred};
        };
        context.reportAudioError = [this](CaptureError error) { reported.push_back(error); };
        context.createCaptureMethod = [this](AudioCapture::AudioCapturer&) {
            method = std::make_shared<AudioCapture::PulseCaptureMethod>();
            return method;
        };
        std::int32_t code = -1;
        auto capturer = AudioCapture::AudioCapturer::Create(std::move(context), code);
        EXPECT_EQ(code, 0);
        if (capturer) {
            capturer->AddSink(recorder);
        }
        return capturer;
    }

    bool WaitForBuffers(int count)
    {
        const int target = recorder->Buffers() + count;
        return mainThread.RunUntil([&] { return recorder->Buffers() >= target; }, kWait);
    }

    std::vector<float> FreshSamples()
    {
        recorder->ForgetSamples();
        EXPECT_TRUE(mainThread.RunUntil([&] { return recorder->Recent().size() >= 24000; }, kWait));
        return recorder->Recent();
    }

    // The service's worker queues onto the main thread's list until the service has gone, and the
    // list's own functions may hold it: they run until the service is gone, before the list goes.
    void TearDown() override
    {
        const std::weak_ptr<Audio::PlatformAudioService> gone = service;
        method.reset();
        service.reset();
        EXPECT_TRUE(mainThread.RunUntil([&] { return gone.expired(); }, kWait)) << "the audio service stayed";
    }

    PulseServer server;
    MainThreadList mainThread;
    std::shared_ptr<Audio::PlatformAudioService> service;
    std::shared_ptr<AudioCapture::PulseCaptureMethod> method;
    std::shared_ptr<CaptureRecorder> recorder = std::make_shared<CaptureRecorder>();
    std::vector<CaptureError> reported;
};

TEST_F(PulseAudio, DeviceListHoldsTheDefaultsThenApplicationsByName)
{
    StartServer();
    PulsePlayer zed;
    PulsePlayer alpha;
    ASSERT_TRUE(zed.Start(server, {"Zed", "zed", ""}, Signal(PulseServer::Signal::Sine, 0.1f)));
    ASSERT_TRUE(alpha.Start(server, {"Alpha", "alpha", "org.example.Alpha"}, Signal(PulseServer::Signal::Noise, 0.1f)));
    ASSERT_TRUE(WaitForStreams(2));
    MakeService();

    std::vector<AudioDevice> devices;
    service->GetAudioDevices(devices);
    ASSERT_EQ(devices.size(), 4u);
    EXPECT_EQ(devices[0].id, L"output");
    EXPECT_EQ(devices[0].name, L"Default output audio device");
    EXPECT_TRUE(devices[0].isDefault && devices[0].isOutput && !devices[0].isApplication);
    EXPECT_EQ(devices[1].id, L"input");
    EXPECT_FALSE(devices[1].isDefault || devices[1].isOutput || devices[1].isApplication);
    EXPECT_EQ(devices[2].name, L"Alpha");
    EXPECT_EQ(devices[2].id, L"org.example.Alpha") << "application.id wins over the binary";
    EXPECT_EQ(devices[3].name, L"Zed");
    EXPECT_EQ(devices[3].id, L"zed");
    EXPECT_TRUE(devices[3].isOutput && devices[3].isApplication && !devices[3].isDefault);
}

TEST_F(PulseAudio, WithoutARealInputTheListHasNoInputEntry)
{
    PulseServerOptions options;
    options.withInput = false;
    StartServer(options);
    MakeService();
    std::vector<AudioDevice> devices;
    service->GetAudioDevices(devices);
    ASSERT_EQ(devices.size(), 1u);
    EXPECT_EQ(devices[0].id, L"output");
}

struct LoopbackCase {
    std::string description;
    std::string version;
    std::string expectedSink;
    std::int32_t expectedVersion;
};

class LoopbackDevice : public PulseAudio, public ::testing::WithParamInterface<LoopbackCase> {};

TEST_P(LoopbackDevice, IsFoundByItsExactDescriptionWithItsDriverVersion)
{
    PulseServerOptions options;
    options.extraLines.push_back("load-module module-null-sink sink_name=corvane_audio sink_properties=\"device.description='" +
                                 GetParam().description + "' corvane.driver.version=" + GetParam().version +
                                 "\" norewinds=1");
    StartServer(options);
    MakeService();
    EXPECT_EQ(service->FindLoopbackDevice(), GetParam().expectedSink);
    EXPECT_EQ(service->GetDriverVersion(), GetParam().expectedVersion);
}

INSTANTIATE_TEST_SUITE_P(Sinks, LoopbackDevice,
                         ::testing::Values(LoopbackCase{"Corvane Audio", "1", "corvane_audio", 1},
                                           LoopbackCase{"Corvane Audio", "2", "corvane_audio", 2},
                                           LoopbackCase{"Corvane Audio", "one", "corvane_audio", -1},
                                           LoopbackCase{"Corvane Audio Extra", "1", "", -1}));

TEST_F(PulseAudio, ApplicationsComingAndGoingAreReportedOnTheMainThread)
{
    StartServer();
    PulsePlayer zed;
    ASSERT_TRUE(zed.Start(server, {"Zed", "zed", ""}, Signal(PulseServer::Signal::Sine, 0.1f)));
    ASSERT_TRUE(WaitForStreams(1));
    MakeService();
    auto notifications = std::make_shared<NotificationRecorder>();
    service->RegisterAudioNotificationSink(notifications);
    std::vector<AudioDevice> devices;
    service->GetAudioDevices(devices);
    ASSERT_EQ(devices.size(), 3u);

    PulsePlayer beta;
    ASSERT_TRUE(beta.Start(server, {"Beta", "beta", ""}, Signal(PulseServer::Signal::Sine, 0.1f)));
    ASSERT_TRUE(mainThread.RunUntil([&] { return !notifications->added.empty(); }, kWait));
    EXPECT_EQ(notifications->added[0].id, L"beta");
    EXPECT_EQ(notifications->added[0].name, L"Beta");

    zed.Stop();
    ASSERT_TRUE(mainThread.RunUntil([&] { return !notifications->removed.empty(); }, kWait));
    EXPECT_EQ(notifications->removed[0].id, L"zed");

    service->GetAudioDevices(devices);
    ASSERT_EQ(devices.size(), 3u);
    EXPECT_EQ(devices[2].id, L"beta") << "a later application is appended";
    EXPECT_EQ(NotificationRecorder::Count(notifications->removed, L"output"), 0);
    EXPECT_EQ(NotificationRecorder::Count(notifications->removed, L"input"), 0);
}

TEST_F(PulseAudio, DefaultInputThatGoesAndReturnsIsReportedOnce)
{
    StartServer();
    MakeService();
    auto notifications = std::make_shared<NotificationRecorder>();
    service->RegisterAudioNotificationSink(notifications);

    ASSERT_EQ(server.Pactl({"unload-module", "module-null-source"}).exit_code, 0);
    ASSERT_TRUE(mainThread.RunUntil([&] { return !notifications->removed.empty(); }, kWait));
    EXPECT_EQ(NotificationRecorder::Count(notifications->removed, L"input"), 1);

    ASSERT_EQ(server.Pactl({"load-module", "module-null-source", "source_name=microphone"}).exit_code, 0);
    ASSERT_EQ(server.Pactl({"set-default-source", "microphone"}).exit_code, 0);
    ASSERT_TRUE(mainThread.RunUntil([&] { return !notifications->added.empty(); }, kWait));
    mainThread.RunUntil([] { return false; }, std::chrono::milliseconds(300));
    EXPECT_EQ(NotificationRecorder::Count(notifications->added, L"input"), 1);
    EXPECT_EQ(NotificationRecorder::Count(notifications->removed, L"input"), 1);
}

TEST_F(PulseAudio, OutputCaptureHearsASineAtItsLevelOneBufferPerCycle)
{
    StartServer();
    PulsePlayer zed;
    const float amplitude = std::pow(10.0f, -9.0f / 20.0f);  // -9 dBFS
    ASSERT_TRUE(zed.Start(server, {"Zed", "zed", ""}, Signal(PulseServer::Signal::Sine, amplitude)));
    ASSERT_TRUE(WaitForStreams(1));
    MakeService();
    auto capturer = MakeCapturer();
    ASSERT_TRUE(capturer);
    capturer->Start(true);
    ASSERT_TRUE(WaitForBuffers(10));

    const auto info = recorder->Info();
    EXPECT_EQ(info.format, Audio::AudioSampleFormat::Float32);
    EXPECT_EQ(info.sampleRate, 48000u);
    EXPECT_EQ(info.channels, 2u);
    EXPECT_NEAR(info.bufferDurationMs, 1024.0 / 48.0, 1e-9);
    EXPECT_EQ(method->CapturedSource(), "speakers.monitor");

    const auto samples = FreshSamples();
    const double rmsDb = 20.0 * std::log10(CaptureRecorder::Rms(samples));
    EXPECT_NEAR(rmsDb, -9.0 - 3.01, 1.0) << "a sine's RMS lies 3 dB below its peak";
    EXPECT_GT(CaptureRecorder::ToneRms(samples, 440.0), 0.9 * CaptureRecorder::Rms(samples));
    EXPECT_FALSE(recorder->Latest().fromInput);
    EXPECT_FLOAT_EQ(recorder->Latest().gain, 1.0f);
    EXPECT_FLOAT_EQ(recorder->Latest().noiseFloor, 0.003f);

    // About 47 buffers a second: each capture cycle delivers one buffer.
    const auto start = std::chrono::steady_clock::now();
    const int before = recorder->Buffers();
    mainThread.RunUntil([] { return false; }, std::chrono::seconds(1));
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_NEAR((recorder->Buffers() - before) / seconds, 48000.0 / 1024.0, 6.0);
    EXPECT_NEAR(capturer->GetCaptureRate(), 48000.0 / 1024.0, 6.0);
    capturer->Stop();
    const int stopped = recorder->Buffers();
    mainThread.RunUntil([] { return false; }, std::chrono::milliseconds(200));
    EXPECT_EQ(recorder->Buffers(), stopped);
}

TEST_F(PulseAudio, ApplicationCaptureHearsOnlyThatApplication)
{
    StartServer();
    PulsePlayer alpha;
    PulsePlayer zed;
    ASSERT_TRUE(alpha.Start(server, {"Alpha", "alpha", ""}, Signal(PulseServer::Signal::Sine, 0.3f)));
    ASSERT_TRUE(zed.Start(server, {"Zed", "zed", ""}, Signal(PulseServer::Signal::Noise, 0.5f)));
    ASSERT_TRUE(WaitForStreams(2));
    MakeService();
    auto capturer = MakeCapturer("alpha");
    ASSERT_TRUE(capturer);
    EXPECT_EQ(capturer->GetAudioDevice().id, L"alpha");
    capturer->Start(true);
    ASSERT_TRUE(WaitForBuffers(10));
    auto samples = FreshSamples();
    const double rms = CaptureRecorder::Rms(samples);
    // The sine alone has an RMS of 0.21; with the other application's noise (0.29) it would be 0.36.
    EXPECT_NEAR(rms, 0.3 / std::sqrt(2.0), 0.04) << "no noise of the other application";
    EXPECT_GT(CaptureRecorder::ToneRms(samples, 440.0), 0.75 * rms);

    // Back to everything: the noise is heard too.
    capturer->SetAudioDevice(Audio::PlatformAudioService::OutputEntry());
    samples = FreshSamples();
    EXPECT_GT(CaptureRecorder::Rms(samples), 0.3);
    EXPECT_LT(CaptureRecorder::ToneRms(samples, 440.0), 0.7 * CaptureRecorder::Rms(samples));
}

TEST_F(PulseAudio, InputCaptureCorrectsTheLevelForTheSourceVolume)
{
    StartServer();
    ASSERT_EQ(server.Pactl({"set-source-volume", "microphone", "-12dB"}).exit_code, 0);
    MakeService();
    auto capturer = MakeCapturer("input");
    ASSERT_TRUE(capturer);
    capturer->Start(true);
    ASSERT_TRUE(WaitForBuffers(5));
    EXPECT_TRUE(recorder->Latest().fromInput);
    EXPECT_NEAR(recorder->Latest().gain, 3.98f, 0.02f);
    EXPECT_NEAR(recorder->Latest().noiseFloor, 0.0126f, 0.0002f);
    EXPECT_EQ(method->CapturedSource(), "microphone");
}

TEST_F(PulseAudio, InputCaptureFollowsANewDefaultInput)
{
    StartServer();
    MakeService();
    auto capturer = MakeCapturer("input");
    ASSERT_TRUE(capturer);
    capturer->Start(true);
    ASSERT_TRUE(WaitForBuffers(5));
    const int formats = recorder->Latest().infos;
    ASSERT_EQ(server.Pactl({"load-module", "module-null-source", "source_name=headset"}).exit_code, 0);
    ASSERT_EQ(server.Pactl({"set-default-source", "headset"}).exit_code, 0);
    ASSERT_TRUE(mainThread.RunUntil([&] { return method->CapturedSource() == "headset"; }, kWait));
    EXPECT_TRUE(WaitForBuffers(5));
    EXPECT_GT(recorder->Latest().infos, formats) << "the new device's format is reported";
}

TEST_F(PulseAudio, VideoSyncCapturesPlayedAudioWhileAMicrophoneIsSelected)
{
    StartServer();
    MakeService();
    auto capturer = MakeCapturer("input");
    ASSERT_TRUE(capturer);
    capturer->Start(false);
    ASSERT_TRUE(WaitForBuffers(5));
    EXPECT_FALSE(recorder->Latest().fromInput);
    EXPECT_EQ(method->CapturedSource(), "speakers.monitor");
    capturer->Stop();
    capturer->Start(true);
    ASSERT_TRUE(WaitForBuffers(5));
    EXPECT_TRUE(recorder->Latest().fromInput);
    EXPECT_EQ(method->CapturedSource(), "microphone");
}

// The loss happens somewhere between the start and the end of the call that causes it (a server
// killed and reaped, a module unloaded by pactl): the report may come no earlier than five seconds
// after the start, and is due a second after the end (more under a sanitizer's pace).
struct LossWindow {
    std::chrono::steady_clock::time_point from;
    std::chrono::steady_clock::time_point to;
};

constexpr auto kReportWait = std::chrono::seconds(8) * corvane::test::kSanitizerWaitFactor;

LossWindow TimeLoss(const std::function<void()>& cause)
{
    const auto from = std::chrono::steady_clock::now();
    cause();
    return {from, std::chrono::steady_clock::now()};
}

void ExpectReportedFiveSecondsAfter(const LossWindow& loss)
{
    const auto now = std::chrono::steady_clock::now();
    EXPECT_GE(std::chrono::duration<double>(now - loss.from).count(), 4.9);
    EXPECT_LE(std::chrono::duration<double>(now - loss.to).count(), 5.0 + 1.0 * corvane::test::kSanitizerWaitFactor);
}

TEST_F(PulseAudio, LostServerIsReportedAfterFiveSecondsAndCaptureResumes)
{
    corvane::test::AudioLogRecorder log;
    StartServer();
    MakeService();
    auto capturer = MakeCapturer();
    ASSERT_TRUE(capturer);
    capturer->Start(true);
    ASSERT_TRUE(WaitForBuffers(5));

    const LossWindow loss = TimeLoss([&] { server.Kill(); });
    ASSERT_TRUE(mainThread.RunUntil([&] { return !reported.empty(); }, kReportWait));
    ExpectReportedFiveSecondsAfter(loss);
    EXPECT_EQ(reported, std::vector<CaptureError>{CaptureError::SourceLost});
    EXPECT_EQ(recorder->Errors(), std::vector<CaptureError>{CaptureError::SourceLost});
    EXPECT_EQ(log.Count("Timeout, failed to recover from stream was stopped no source.\n"), 1);

    ASSERT_TRUE(server.Restart());
    EXPECT_TRUE(WaitForBuffers(10)) << "capture resumes when the server returns";
    EXPECT_EQ(reported.size(), 1u);
}

TEST_F(PulseAudio, ServerBackWithinFiveSecondsIsNotAnError)
{
    StartServer();
    MakeService();
    auto capturer = MakeCapturer();
    ASSERT_TRUE(capturer);
    capturer->Start(true);
    ASSERT_TRUE(WaitForBuffers(5));
    server.Kill();
    ASSERT_TRUE(server.Restart());
    EXPECT_TRUE(WaitForBuffers(10));
    mainThread.RunUntil([] { return false; }, std::chrono::seconds(6));
    EXPECT_TRUE(reported.empty());
}

// The index of the module that loaded `name` (a sink_name= or source_name= argument).
std::string ModuleIndex(const PulseServer& server, const std::string& argument)
{
    std::istringstream modules(server.Pactl({"list", "short", "modules"}).output);
    std::string line;
    while (std::getline(modules, line)) {
        if (line.find(argument) != std::string::npos) {
            return line.substr(0, line.find('\t'));
        }
    }
    return {};
}

TEST_F(PulseAudio, LostOutputDeviceIsReportedAfterFiveSecondsAndCaptureResumes)
{
    StartServer();
    MakeService();
    auto capturer = MakeCapturer();
    ASSERT_TRUE(capturer);
    capturer->Start(true);
    ASSERT_TRUE(WaitForBuffers(5));

    // The only sink goes: nothing can be captured until a sink returns.
    const std::string module = ModuleIndex(server, "sink_name=speakers ");
    const LossWindow loss =
        TimeLoss([&] { ASSERT_EQ(server.Pactl({"unload-module", module}).exit_code, 0); });
    ASSERT_TRUE(mainThread.RunUntil([&] { return !recorder->Errors().empty(); }, kReportWait));
    ExpectReportedFiveSecondsAfter(loss);
    EXPECT_EQ(recorder->Errors(), std::vector<CaptureError>{CaptureError::SourceLost});
    EXPECT_EQ(method->CapturedSource(), "");

    ASSERT_EQ(server.Pactl({"load-module", "module-null-sink", "sink_name=speakers", "norewinds=1"}).exit_code, 0);
    EXPECT_TRUE(WaitForBuffers(10)) << "capture resumes when a sink returns";
    EXPECT_EQ(method->CapturedSource(), "speakers.monitor");
    EXPECT_EQ(reported.size(), 1u);
}

TEST_F(PulseAudio, RemovedInputFallsBackToPlayedAudio)
{
    StartServer();
    MakeService();
    auto capturer = MakeCapturer("input");
    ASSERT_TRUE(capturer);
    capturer->Start(true);
    ASSERT_TRUE(WaitForBuffers(5));
    ASSERT_TRUE(recorder->Latest().fromInput);

    // The capturer hears that "input" went and selects the default device; a sink's monitor that the
    // server now offers as its default source is never taken for an input.
    ASSERT_EQ(server.Pactl({"unload-module", ModuleIndex(server, "source_name=microphone")}).exit_code, 0);
    ASSERT_TRUE(mainThread.RunUntil([&] { return capturer->GetAudioDevice().id == L"output"; }, kWait));
    ASSERT_TRUE(WaitForBuffers(5));
    EXPECT_FALSE(recorder->Latest().fromInput);
    EXPECT_EQ(method->CapturedSource(), "speakers.monitor");
    EXPECT_TRUE(reported.empty());
}

TEST_F(PulseAudio, VanishedDefaultSinkMovesCaptureToTheNewDefault)
{
    PulseServerOptions options;
    options.sinks = {"speakers", "headphones"};
    StartServer(options);
    MakeService();
    auto capturer = MakeCapturer();
    ASSERT_TRUE(capturer);
    capturer->Start(true);
    ASSERT_TRUE(WaitForBuffers(5));
    ASSERT_EQ(method->CapturedSource(), "speakers.monitor");

    ASSERT_EQ(server.Pactl({"unload-module", ModuleIndex(server, "sink_name=speakers ")}).exit_code, 0);
    ASSERT_TRUE(mainThread.RunUntil([&] { return method->CapturedSource() == "headphones.monitor"; }, kWait));
    EXPECT_TRUE(WaitForBuffers(10));
    EXPECT_TRUE(reported.empty());
}

}  // namespace
