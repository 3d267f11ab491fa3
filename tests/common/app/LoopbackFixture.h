#pragma once

#include "AudioLogRecorder.h"
#include "CaptureRecorder.h"
#include "MainThreadList.h"

#include "common/pulse/PulseServer.h"
#include "common/wait/Eventually.h"

#include "Source/Audio/LoopbackDevice.h"
#include "Source/Audio/PlatformAudioService.h"
#include "Source/AudioCapture/AudioCapturer.h"
#include "Source/AudioCapture/LoopbackCaptureMethod.h"
#include "Source/AudioCapture/PulseCaptureMethod.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <mutex>
#include <thread>

namespace corvane::test {

// The median over 50 ms blocks of a measure of each block: a player that misses its deadline under
// load leaves a gap (the server plays silence for it) and shifts a tone's phase, which would lower a
// measurement over the whole window.
template <typename Measure>
double MedianOverBlocks(const std::vector<float>& samples, double rate, Measure measure)
{
    const auto block = static_cast<std::size_t>(rate / 20.0);
    std::vector<double> levels;
    for (std::size_t at = 0; at + block <= samples.size(); at += block) {
        const std::vector<float> part(samples.begin() + static_cast<std::ptrdiff_t>(at),
                                      samples.begin() + static_cast<std::ptrdiff_t>(at + block));
        levels.push_back(measure(part));
    }
    if (levels.empty()) {
        return 0.0;
    }
    std::nth_element(levels.begin(), levels.begin() + static_cast<std::ptrdiff_t>(levels.size() / 2), levels.end());
    return levels[levels.size() / 2];
}

// The level of one tone.
inline double ToneLevel(const std::vector<float>& samples, double frequency, double rate)
{
    return MedianOverBlocks(samples, rate,
                            [&](const std::vector<float>& part) { return CaptureRecorder::ToneRms(part, frequency, rate); });
}

// The RMS level of what the applications play.
inline double Level(const std::vector<float>& samples, double rate)
{
    return MedianOverBlocks(samples, rate, [](const std::vector<float>& part) { return CaptureRecorder::Rms(part); });
}

// Receives a capture method's buffers directly (left channel of the latest half second).
class SampleProbe : public AudioCapture::IAudioCaptureMethodHandler {
public:
    void OnAudioInfo(std::uint32_t, std::uint32_t, std::uint32_t newChannels, Audio::AudioSampleFormat, double) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        channels = newChannels;
    }
    void OnAudioData(const void* samples, std::uint32_t frames, float, float) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        const auto* values = static_cast<const float*>(samples);
        for (std::uint32_t i = 0; i < frames; ++i) {
            recent.push_back(values[i * std::max(channels, 1u)]);
        }
        if (recent.size() > 24000) {
            recent.erase(recent.begin(), recent.end() - 24000);
        }
    }
    void OnAudioDataError(AudioCapture::CaptureError) override {}

    void Forget()
    {
        std::lock_guard<std::mutex> lock(mutex);
        recent.clear();
    }
    std::vector<float> Recent()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return recent;
    }

private:
    std::mutex mutex;
    std::uint32_t channels = 2;
    std::vector<float> recent;
};

// A private sound server with a real output "speakers" as default sink, the program's audio service on
// it, players and a capturer over the loopback method.
class LoopbackTest : public ::testing::Test {
protected:
    static constexpr auto kWait = std::chrono::seconds(10);

    void StartServer(PulseServerOptions options = {})
    {
        ASSERT_TRUE(server.Start(options)) << "pulseaudio did not start";
        server.UseForThisProcess();
        // The method alone is tested here: no watchdog is launched onto the user's own session bus.
        ::setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 1);
        std::int32_t code = -1;
        service = Audio::PlatformAudioService::Create(mainThread.Queue(), code);
        ASSERT_EQ(code, 0);
    }

    // The loopback device as an older or foreign driver would leave it.
    static std::string DeviceLine(int version)
    {
        return "load-module module-null-sink sink_name=corvane_audio sink_properties=\"device.description='Corvane "
               "Audio' corvane.driver.version=" +
               std::to_string(version) + "\" norewinds=1";
    }

    std::string Signal(PulseServer::Signal kind, float amplitude, float frequency = 440.0f)
    {
        return server.WriteSignal(kind, 60.0, amplitude, frequency);
    }

    bool Play(PulsePlayer& player, const std::string& name, PulseServer::Signal kind, float amplitude)
    {
        return player.Start(server, {name, name, ""}, Signal(kind, amplitude), Audio::LoopbackDevice::kSinkName);
    }

    // Waits until `text` appears (or, with `present` false, disappears) in a pactl listing.
    bool WaitForPactl(const std::vector<std::string>& arguments, const std::string& text, bool present = true)
    {
        return corvane::test::Eventually(
            [&] { return (server.Pactl(arguments).output.find(text) != std::string::npos) == present; }, kWait);
    }

    bool WaitForStreams(int count)
    {
        return corvane::test::Eventually(
            [&] {
                const auto listed = server.Pactl({"list", "short", "sink-inputs"});
                return std::count(listed.output.begin(), listed.output.end(), '\n') >= count;
            },
            kWait);
    }

    std::shared_ptr<AudioCapture::AudioCapturer> MakeCapturer(const std::string& preferred, std::int32_t& code)
    {
        AudioCapture::AudioCapturerContext context;
        context.audioService = service;
        context.mainThreadQueue = mainThread.Queue();
        context.settings = [preferred] { return AudioCapture::AudioDeviceSettings{preferred.empty(), preferred}; };
        context.reportAudioError = [](AudioCapture::CaptureError) {};
        context.createCaptureMethod = [this](AudioCapture::AudioCapturer&) {
            method = std::make_shared<AudioCapture::LoopbackCaptureMethod>(service);
            return method;
        };
        auto capturer = AudioCapture::AudioCapturer::Create(std::move(context), code);
        if (capturer) {
            capturer->AddSink(recorder);
        }
        return capturer;
    }

    std::shared_ptr<AudioCapture::AudioCapturer> MakeCapturer(const std::string& preferred = {})
    {
        std::int32_t code = -1;
        auto capturer = MakeCapturer(preferred, code);
        EXPECT_EQ(code, 0);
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

    bool WaitForError(AudioCapture::CaptureError error)
    {
        return mainThread.RunUntil(
            [&] {
                const auto errors = recorder->Errors();
                return std::find(errors.begin(), errors.end(), error) != errors.end();
            },
            kWait);
    }

    // Listens to the default sink's monitor, as someone in front of the speakers would.
    void ListenToTheOutput()
    {
        listener = std::make_shared<AudioCapture::PulseCaptureMethod>();
        ASSERT_EQ(listener->Init(Audio::PlatformAudioService::OutputEntry(), probe), 0);
        listener->Start();
    }

    std::vector<float> Heard()
    {
        probe->Forget();
        const auto deadline = std::chrono::steady_clock::now() + kWait;
        while (probe->Recent().size() < 24000 && std::chrono::steady_clock::now() < deadline) {
            mainThread.RunUntil([] { return false; }, std::chrono::milliseconds(50));
        }
        return probe->Recent();
    }

    void TearDown() override
    {
        if (listener) {
            listener->Stop();
        }
        // Queued notifications hold the service: stop its thread, then let them go while the list lives.
        if (service) {
            service->UnInit();
        }
        mainThread.RunPending();
    }

    PulseServer server;
    MainThreadList mainThread;
    AudioLogRecorder log;
    std::shared_ptr<Audio::PlatformAudioService> service;
    std::shared_ptr<AudioCapture::LoopbackCaptureMethod> method;
    std::shared_ptr<CaptureRecorder> recorder = std::make_shared<CaptureRecorder>();
    std::shared_ptr<SampleProbe> probe = std::make_shared<SampleProbe>();
    std::shared_ptr<AudioCapture::PulseCaptureMethod> listener;
};

}  // namespace corvane::test
