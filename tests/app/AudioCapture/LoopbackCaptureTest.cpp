#include "common/app/LoopbackFixture.h"

#include "SoundServerState.h"
#include "common/pulse/PulseStreamsClient.h"

#include <cmath>

namespace {

using AudioCapture::CaptureError;
using corvane::test::CaptureRecorder;
using corvane::test::Level;
using corvane::test::LoopbackTest;
using corvane::test::PulsePlayer;
using corvane::test::PulseServer;
using corvane::test::PulseServerOptions;
using corvane::test::ToneLevel;

double Db(double rms)
{
    return 20.0 * std::log10(std::max(rms, 1e-9));
}

TEST_F(LoopbackTest, ApplicationCaptureThroughTheLoadedDeviceHearsOnlyThatApplication)
{
    StartServer();
    ASSERT_TRUE(service->LoadAudioCaptureDriver());
    PulsePlayer alpha;
    PulsePlayer zed;
    ASSERT_TRUE(Play(alpha, "alpha", PulseServer::Signal::Sine, 0.3f));
    ASSERT_TRUE(Play(zed, "zed", PulseServer::Signal::Noise, 0.5f));
    ASSERT_TRUE(WaitForStreams(2));
    ASSERT_TRUE(mainThread.RunUntil(
        [&] {
            std::vector<Audio::AudioDevice> devices;
            service->GetAudioDevices(devices);
            return devices.size() >= 4;
        },
        kWait));

    auto capturer = MakeCapturer("alpha");
    ASSERT_TRUE(capturer);
    capturer->Start(true);
    ASSERT_TRUE(WaitForBuffers(10));
    const double rate = recorder->Info().sampleRate;
    // The server resamples the 48 kHz players to the devices' 44.1 kHz. The sine keeps its level
    // (0.21); uniform noise of 0.5 (0.29 as played) loses the band above the resampler's cut-off
    // and arrives at 0.25.
    const double sine = 0.3 / std::sqrt(2.0);
    const double noise = 0.25;
    auto samples = FreshSamples();
    double level = Level(samples, rate);
    // With the other application's noise it would be 0.33.
    EXPECT_NEAR(level, sine, 0.04) << "no noise of the other application";
    EXPECT_GT(ToneLevel(samples, 440.0, rate), 0.75 * level);
    EXPECT_EQ(service->GetApplicationToCapture(), "alpha");

    // The whole device: both applications.
    capturer->SetAudioDevice(Audio::PlatformAudioService::OutputEntry());
    EXPECT_EQ(service->GetApplicationToCapture(), "");
    ASSERT_TRUE(WaitForBuffers(5));
    samples = FreshSamples();
    level = Level(samples, rate);
    EXPECT_NEAR(level, std::hypot(sine, noise), 0.03);
    EXPECT_LT(ToneLevel(samples, 440.0, rate), 0.7 * level);

    // The other application alone: noise, no tone.
    Audio::AudioDevice zedDevice;
    zedDevice.id = L"zed";
    zedDevice.isOutput = true;
    zedDevice.isApplication = true;
    capturer->SetAudioDevice(zedDevice);
    ASSERT_TRUE(WaitForBuffers(5));
    samples = FreshSamples();
    level = Level(samples, rate);
    EXPECT_NEAR(level, noise, 0.03);
    EXPECT_LT(ToneLevel(samples, 440.0, rate), 0.1 * level);
    capturer->Stop();
}

TEST_F(LoopbackTest, ApplicationWithTwoStreamsIsHeardAsTheirSum)
{
    StartServer();
    ASSERT_TRUE(service->LoadAudioCaptureDriver());
    PulsePlayer low;
    PulsePlayer high;
    PulsePlayer zed;
    const std::string sink = Audio::LoopbackDevice::kSinkName;
    ASSERT_TRUE(low.Start(server, {"alpha", "alpha", ""}, Signal(PulseServer::Signal::Sine, 0.2f, 440.0f), sink));
    ASSERT_TRUE(high.Start(server, {"alpha", "alpha", ""}, Signal(PulseServer::Signal::Sine, 0.2f, 1000.0f), sink));
    ASSERT_TRUE(Play(zed, "zed", PulseServer::Signal::Noise, 0.5f));
    ASSERT_TRUE(WaitForStreams(3));
    ASSERT_TRUE(mainThread.RunUntil(
        [&] {
            std::vector<Audio::AudioDevice> devices;
            service->GetAudioDevices(devices);
            return devices.size() >= 4;
        },
        kWait));
    auto capturer = MakeCapturer("alpha");
    ASSERT_TRUE(capturer);
    capturer->Start(true);
    ASSERT_TRUE(WaitForBuffers(10));
    EXPECT_EQ(service->GetCapturedStreams().size(), 2u);
    const double rate = recorder->Info().sampleRate;
    const auto samples = FreshSamples();
    const double tone = 0.2 / std::sqrt(2.0);
    EXPECT_NEAR(ToneLevel(samples, 440.0, rate), tone, 0.02);
    EXPECT_NEAR(ToneLevel(samples, 1000.0, rate), tone, 0.02);
    EXPECT_NEAR(CaptureRecorder::Rms(samples), std::sqrt(2.0) * tone, 0.03) << "both tones, no noise";

    // One of the streams ends: the other goes on alone.
    high.Stop();
    ASSERT_TRUE(mainThread.RunUntil(
        [&] {
            const auto now = FreshSamples();
            return ToneLevel(now, 1000.0, rate) < 0.01 && ToneLevel(now, 440.0, rate) > 0.12;
        },
        kWait));
    capturer->Stop();
}

TEST_F(LoopbackTest, ChosenProcessIsFollowedToItsNextStreamButALaterProcessWaitsForTheNextChoice)
{
    StartServer();
    ASSERT_TRUE(service->LoadAudioCaptureDriver());
    corvane::test::PulseStreamsClient player;
    ASSERT_TRUE(player.Start(server, "alpha",
                             {Signal(PulseServer::Signal::Sine, 0.2f, 440.0f), Signal(PulseServer::Signal::Sine, 0.2f, 1000.0f)},
                             Audio::LoopbackDevice::kSinkName));
    ASSERT_TRUE(mainThread.RunUntil(
        [&] {
            std::vector<Audio::AudioDevice> devices;
            service->GetAudioDevices(devices);
            return devices.size() >= 3;
        },
        kWait));
    auto capturer = MakeCapturer("alpha");
    ASSERT_TRUE(capturer);
    capturer->Start(true);
    ASSERT_TRUE(WaitForBuffers(10));
    const double rate = recorder->Info().sampleRate;
    const double tone = 0.2 / std::sqrt(2.0);
    EXPECT_NEAR(ToneLevel(FreshSamples(), 440.0, rate), tone, 0.02);

    // The same process opens its next stream (a new track): it is heard without choosing again.
    ASSERT_TRUE(player.OpenNext());
    EXPECT_TRUE(mainThread.RunUntil([&] { return ToneLevel(FreshSamples(), 1000.0, rate) > 0.1; }, kWait));

    // Another process of the application starts later: not heard until the application is chosen again.
    PulsePlayer later;
    ASSERT_TRUE(later.Start(server, {"alpha", "alpha", ""}, Signal(PulseServer::Signal::Noise, 0.5f),
                            Audio::LoopbackDevice::kSinkName));
    ASSERT_TRUE(WaitForStreams(4));
    // The capture takes a moment to look at the new stream (and to leave it out); on a loaded
    // machine that moment can fill a whole half second of samples with silence.
    std::vector<float> samples;
    EXPECT_TRUE(mainThread.RunUntil(
        [&] {
            samples = FreshSamples();
            return ToneLevel(samples, 440.0, rate) > 0.05;
        },
        kWait))
        << "the chosen process is still heard";
    // The two tones make 0.2; the later process's noise alone would make 0.29.
    EXPECT_LT(CaptureRecorder::Rms(samples), 0.24) << "no noise of the later process";
    capturer->Stop();
    capturer->SetAudioDevice(Audio::PlatformAudioService::OutputEntry());
    Audio::AudioDevice alpha;
    alpha.id = L"alpha";
    alpha.isOutput = true;
    alpha.isApplication = true;
    capturer->SetAudioDevice(alpha);
    capturer->Start(true);
    ASSERT_TRUE(WaitForBuffers(10));
    EXPECT_GT(Level(FreshSamples(), rate), 0.24) << "chosen again: the later process is heard";
    capturer->Stop();
}

TEST_F(LoopbackTest, DeliversOneBufferPerCycleAtTheOutputsFormatAndSilenceForAChosenApplicationThatIsGone)
{
    PulseServerOptions options;
    options.sinks = {};
    options.extraLines = {"load-module module-null-sink sink_name=speakers rate=44100 channels=2 "
                          "sink_properties=device.description=speakers norewinds=1",
                          "set-default-sink speakers", DeviceLine(1)};
    StartServer(options);
    auto capturer = MakeCapturer();
    ASSERT_TRUE(capturer);
    // Before the first start the format is not known yet.
    const auto before = capturer->GetAudioInfo();
    EXPECT_EQ(before.format, Audio::AudioSampleFormat::Unknown);
    EXPECT_EQ(before.sampleRate, 0u);
    EXPECT_TRUE(std::isinf(before.bufferDurationMs));
    capturer->Start(true);
    ASSERT_TRUE(WaitForBuffers(20));
    const auto info = recorder->Info();
    EXPECT_EQ(info.sampleRate, 44100u);
    EXPECT_EQ(info.channels, 2u);
    EXPECT_EQ(info.format, Audio::AudioSampleFormat::Float32);
    EXPECT_NEAR(info.bufferDurationMs, 1024.0 / 44100.0 * 1000.0, 1e-9);
    EXPECT_EQ(recorder->Latest().frames, 1024u);
    EXPECT_FLOAT_EQ(recorder->Latest().noiseFloor, 0.003f);
    EXPECT_FLOAT_EQ(recorder->Latest().gain, 1.0f);
    EXPECT_FALSE(recorder->Latest().fromInput);
    EXPECT_EQ(log.Count("Setting format to 44100.000000Hz (2ch).\n"), 1);
    // One buffer per device cycle, not two: about 43 a second.
    ASSERT_TRUE(WaitForBuffers(40));
    EXPECT_NEAR(capturer->GetCaptureRate(), 44100.0 / 1024.0, 8.0);

    // An application that plays nothing into the device: its stream is silence at the same pace.
    Audio::AudioDevice gone;
    gone.id = L"gone";
    gone.isOutput = true;
    gone.isApplication = true;
    capturer->SetAudioDevice(gone);
    ASSERT_TRUE(WaitForBuffers(10));
    EXPECT_EQ(CaptureRecorder::Rms(FreshSamples()), 0.0);
    capturer->Stop();
    const int stopped = recorder->Buffers();
    mainThread.RunUntil([] { return false; }, std::chrono::milliseconds(200));
    EXPECT_EQ(recorder->Buffers(), stopped) << "no buffer after Stop returned";
}

TEST_F(LoopbackTest, InitCodesForAMissingOrForeignDriver)
{
    StartServer();
    std::int32_t code = -1;
    EXPECT_FALSE(MakeCapturer({}, code));
    EXPECT_EQ(code, static_cast<std::int32_t>(CaptureError::LoopbackMissing));

    ASSERT_EQ(server.Pactl({"load-module", "module-null-sink", "sink_name=corvane_audio",
                            "sink_properties=\"device.description='Corvane Audio' corvane.driver.version=2\""})
                  .exit_code,
              0);
    EXPECT_FALSE(MakeCapturer({}, code));
    EXPECT_EQ(code, static_cast<std::int32_t>(CaptureError::WrongDriver));
}

TEST_F(LoopbackTest, InputCaptureWorksWithAForeignDriverButSwitchingToPlayedAudioReportsIt)
{
    PulseServerOptions options;
    options.extraLines = {DeviceLine(2)};
    StartServer(options);
    auto capturer = MakeCapturer("input");
    ASSERT_TRUE(capturer);
    capturer->Start(true);
    ASSERT_TRUE(WaitForBuffers(5));
    EXPECT_TRUE(recorder->Latest().fromInput);
    capturer->SetAudioDevice(Audio::PlatformAudioService::OutputEntry());
    ASSERT_TRUE(WaitForError(CaptureError::WrongDriver));
    const int buffers = recorder->Buffers();
    mainThread.RunUntil([] { return false; }, std::chrono::milliseconds(200));
    EXPECT_EQ(recorder->Buffers(), buffers) << "capture stays stopped";
}

TEST_F(LoopbackTest, StartWithoutTheDeviceReportsCaptureFailed)
{
    StartServer();
    ASSERT_TRUE(service->LoadAudioCaptureDriver());
    auto capturer = MakeCapturer();
    ASSERT_TRUE(capturer);
    ASSERT_EQ(server.Pactl({"unload-module", "module-null-sink"}).exit_code, 0);
    ASSERT_TRUE(WaitForPactl({"list", "short", "sinks"}, "corvane_audio", false));
    capturer->Start(true);
    ASSERT_TRUE(WaitForError(CaptureError::CaptureFailed));
    EXPECT_EQ(log.Count("Cannot start audio capture without proper audio device.\n"), 1);
}

TEST_F(LoopbackTest, LostSoundServerIsReportedAndCaptureResumesWhenItReturns)
{
    PulseServerOptions options;
    options.extraLines = {DeviceLine(1)};
    StartServer(options);
    auto capturer = MakeCapturer();
    ASSERT_TRUE(capturer);
    capturer->Start(true);
    ASSERT_TRUE(WaitForBuffers(5));
    server.Kill();
    ASSERT_TRUE(WaitForError(CaptureError::CaptureFailed));
    ASSERT_TRUE(server.Restart());
    ASSERT_TRUE(WaitForBuffers(20));
    EXPECT_TRUE(mainThread.RunUntil([&] { return method->OutputDevice() == "speakers"; }, kWait));
    EXPECT_EQ(recorder->Errors().size(), 1u) << "one report per outage";
    capturer->Stop();
}

TEST_F(LoopbackTest, PassThroughMakesWhatIsPlayedIntoTheDeviceAudibleOnTheOutput)
{
    StartServer();
    ASSERT_TRUE(service->LoadAudioCaptureDriver());
    PulsePlayer alpha;
    const float amplitude = std::pow(10.0f, -9.0f / 20.0f);
    ASSERT_TRUE(alpha.Start(server, {"alpha", "alpha", ""}, Signal(PulseServer::Signal::Sine, amplitude),
                            Audio::LoopbackDevice::kSinkName));
    ASSERT_TRUE(WaitForStreams(1));
    ListenToTheOutput();
    EXPECT_LT(Db(CaptureRecorder::Rms(Heard())), -60.0) << "the output is silent before capture starts";

    auto capturer = MakeCapturer();
    ASSERT_TRUE(capturer);
    capturer->Start(true);
    ASSERT_TRUE(mainThread.RunUntil([&] { return method->OutputDevice() == "speakers"; }, kWait));
    // The first buffers wait in the queue; then the sine comes out at its level.
    Heard();
    const auto heard = Heard();
    EXPECT_NEAR(Db(CaptureRecorder::Rms(heard)), -9.0 - 3.01, 1.0);
    EXPECT_GT(ToneLevel(heard, 440.0, 48000.0), 0.9 * CaptureRecorder::Rms(heard)) << testing::PrintToString(log.All());

    // The device's own volume and mute act on what is passed through (a volume of 50% is -18 dB).
    ASSERT_EQ(server.Pactl({"set-sink-volume", "corvane_audio", "50%"}).exit_code, 0);
    Heard();
    EXPECT_NEAR(Db(CaptureRecorder::Rms(Heard())), -9.0 - 3.01 - 18.06, 1.5);
    ASSERT_EQ(server.Pactl({"set-sink-mute", "corvane_audio", "1"}).exit_code, 0);
    Heard();
    EXPECT_LT(Db(CaptureRecorder::Rms(Heard())), -60.0);

    capturer->Stop();
    EXPECT_EQ(method->OutputDevice(), "");
    ASSERT_TRUE(WaitForPactl({"list", "sink-inputs"}, "Corvane pass-through", false));
}

// A rewinding output (as PulseAudio makes null sinks by default and as its hardware outputs behave)
// that was just made has rendered 2 s ahead and rewinds only as far as its new latency: it takes
// nothing from a stream that joins it until then. What capture queued meanwhile stands above what
// the output holds once it plays, and is skipped instead of staying as delay; the sound comes through.
TEST_F(LoopbackTest, PassThroughToAFreshRewindingOutputSkipsWhatPiledUpWhileItTookNothing) {
    StartServer();
    ASSERT_TRUE(service->LoadAudioCaptureDriver());
    PulsePlayer alpha;
    const float amplitude = std::pow(10.0f, -9.0f / 20.0f);
    ASSERT_TRUE(alpha.Start(server, {"alpha", "alpha", ""}, Signal(PulseServer::Signal::Sine, amplitude),
                            Audio::LoopbackDevice::kSinkName));
    ASSERT_TRUE(WaitForStreams(1));
    auto capturer = MakeCapturer();
    ASSERT_TRUE(capturer);

    ASSERT_EQ(server.Pactl({"load-module", "module-null-sink", "sink_name=headphones"}).exit_code, 0);
    ASSERT_EQ(server.Pactl({"set-default-sink", "headphones"}).exit_code, 0);
    capturer->Start(true);
    ASSERT_TRUE(mainThread.RunUntil([&] { return method->OutputDevice() == "headphones"; }, kWait));
    EXPECT_TRUE(mainThread.RunUntil([&] { return log.Count("audio that the output took late") > 0; }, kWait))
        << testing::PrintToString(log.All());
    ListenToTheOutput();
    Heard();
    EXPECT_NEAR(Db(CaptureRecorder::Rms(Heard())), -9.0 - 3.01, 1.0);
    capturer->Stop();
}

TEST_F(LoopbackTest, PassThroughFollowsTheOutputDevice)
{
    PulseServerOptions options;
    options.sinks = {"speakers", "hdmi"};
    StartServer(options);
    ASSERT_TRUE(service->LoadAudioCaptureDriver());
    ASSERT_EQ(server.Pactl({"set-default-sink", "corvane_audio"}).exit_code, 0);
    auto capturer = MakeCapturer();
    ASSERT_TRUE(capturer);
    capturer->Start(true);
    // The device itself is the default: the pass-through goes to the real output present longest.
    EXPECT_EQ(method->OutputDevice(), "speakers");
    EXPECT_EQ(log.Count("Corvane already selected, reverting to system built-in.\n"), 1);

    // The user picks the pass-through's own output as default: applications must keep playing into
    // the device, so it is made the default again.
    ASSERT_EQ(server.Pactl({"set-default-sink", "speakers"}).exit_code, 0);
    ASSERT_TRUE(WaitForPactl({"get-default-sink"}, "corvane_audio"));
    EXPECT_EQ(method->OutputDevice(), "speakers");

    // The user picks another output: the pass-through moves there.
    ASSERT_EQ(server.Pactl({"set-default-sink", "hdmi"}).exit_code, 0);
    ASSERT_TRUE(mainThread.RunUntil([&] { return method->OutputDevice() == "hdmi"; }, kWait));

    // New headphones: the pass-through goes there.
    ASSERT_EQ(server.Pactl({"load-module", "module-null-sink", "sink_name=headphones", "norewinds=1"}).exit_code, 0);
    ASSERT_TRUE(mainThread.RunUntil([&] { return method->OutputDevice() == "headphones"; }, kWait));
    EXPECT_EQ(log.Count("for output: Null Output\n"), 1);

    // Unplugged: back to the output present longest.
    const auto modules = server.Pactl({"list", "short", "modules"}).output;
    const auto at = modules.rfind("\n", modules.find("sink_name=headphones"));
    const std::string index = modules.substr(at + 1, modules.find('\t', at + 1) - at - 1);
    ASSERT_EQ(server.Pactl({"unload-module", index}).exit_code, 0);
    ASSERT_TRUE(mainThread.RunUntil([&] { return method->OutputDevice() == "speakers"; }, kWait));
    EXPECT_TRUE(recorder->Errors().empty());
    capturer->Stop();
}

}  // namespace

// An output with one channel has no control for the loopback device's second one: a change of the
// second channel goes to the output's master volume. The device starts with the output's settings.
TEST_F(LoopbackTest, VolumeOfAChannelTheOutputLacksGoesToItsMasterVolume)
{
    PulseServerOptions options;
    options.sinks = {};
    options.extraLines = {"load-module module-null-sink sink_name=mono channels=1 norewinds=1",
                          "set-default-sink mono"};
    StartServer(options);
    ASSERT_TRUE(service->LoadAudioCaptureDriver());
    ASSERT_EQ(server.Pactl({"set-sink-volume", "mono", "80%"}).exit_code, 0);
    auto capturer = MakeCapturer();
    ASSERT_TRUE(capturer);
    capturer->Start(true);
    ASSERT_TRUE(mainThread.RunUntil([&] { return method->OutputDevice() == "mono"; }, kWait));
    const corvane::test::SoundServerState state(server);
    EXPECT_EQ(state.Volumes("corvane_audio"), (std::vector<int>{80, 80})) << "the missing channel takes the master";

    ASSERT_EQ(server.Pactl({"set-sink-volume", "corvane_audio", "80%", "40%"}).exit_code, 0);
    EXPECT_TRUE(mainThread.RunUntil([&] { return state.Volumes("mono") == std::vector<int>{40}; }, kWait))
        << testing::PrintToString(state.Volumes("mono"));
    EXPECT_EQ(log.Count("Failed to set output volume for channel 2, retrying on master.\n"), 1);
    ASSERT_EQ(server.Pactl({"set-sink-volume", "corvane_audio", "60%", "40%"}).exit_code, 0);
    EXPECT_TRUE(mainThread.RunUntil([&] { return state.Volumes("mono") == std::vector<int>{60}; }, kWait))
        << testing::PrintToString(state.Volumes("mono"));
    capturer->Stop();
}
