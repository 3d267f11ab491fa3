// Delay of the loopback pass-through on the real road: a private PulseAudio with the loaded "Corvane
// Audio" device, a player client sending clicks into it, the capturer over the loopback method (which
// passes the sound on to the speakers) and a second capture of the speakers' monitor. A click's onset
// is timed in both captures the same way, so the difference is the pass-through's delay. Also counts
// the process's heap allocations per captured buffer while capture and pass-through run.

#include "bench/common/AllocationCounter.h"

#include "Source/Audio/AudioLog.h"
#include "Source/Audio/PlatformAudioService.h"
#include "Source/AudioCapture/AudioCapturer.h"
#include "Source/AudioCapture/LoopbackCaptureMethod.h"
#include "Source/AudioCapture/PulseCaptureMethod.h"

#include "common/pulse/PulseServer.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <mutex>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Times click onsets (the first loud frame after 100 ms of quiet) in the buffers it receives.
class OnsetTimer : public AudioCapture::IAudioCaptureMethodHandler {
public:
    void OnAudioInfo(std::uint32_t, std::uint32_t newRate, std::uint32_t newChannels, Audio::AudioSampleFormat,
                     double) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        rate = newRate;
        channels = newChannels;
    }

    void OnAudioData(const void* samples, std::uint32_t frames, float, float) override
    {
        const auto delivered = Clock::now();
        std::lock_guard<std::mutex> lock(mutex);
        ++buffers;
        if (buffers == 200) {
            allocationsAt200 = corvane::bench::AllocationCount();
        } else if (buffers == 400) {
            allocationsPerBuffer = static_cast<double>(corvane::bench::AllocationCount() - allocationsAt200) / 200.0;
        }
        const auto* values = static_cast<const float*>(samples);
        for (std::uint32_t i = 0; i < frames; ++i) {
            const bool loud = std::fabs(values[i * channels]) > 0.05f;
            if (loud && quietFrames > rate / 10) {
                const auto after = std::chrono::duration<double>(static_cast<double>(frames - i) / rate);
                onsets.push_back(delivered - std::chrono::duration_cast<Clock::duration>(after));
            }
            quietFrames = loud ? 0 : quietFrames + 1;
        }
    }

    void OnAudioDataError(AudioCapture::CaptureError) override {}

    std::mutex mutex;
    std::uint32_t rate = 48000;
    std::uint32_t channels = 2;
    std::uint64_t quietFrames = 1000000;
    int buffers = 0;
    std::uint64_t allocationsAt200 = 0;
    double allocationsPerBuffer = -1.0;
    std::vector<Clock::time_point> onsets;
};

// Passes the capturer's buffers to an onset timer.
class TimerSink : public AudioCapture::IAudioCaptureSink {
public:
    explicit TimerSink(std::shared_ptr<OnsetTimer> timer) : timer(std::move(timer)) {}
    void OnAudioInfo(const Audio::AudioInfo& info) override
    {
        timer->OnAudioInfo(info.bitsPerSample, info.sampleRate, info.channels, info.format, info.bufferDurationMs);
    }
    void OnAudioData(const Audio::AudioData& data) override
    {
        timer->OnAudioData(data.samples, data.frames, data.noiseFloor, data.gain);
    }
    void OnAudioDataError(AudioCapture::CaptureError) override {}

    std::shared_ptr<OnsetTimer> timer;
};

void LoopbackPassThroughDelay(benchmark::State& state)
{
    Audio::SetLogReceiver([](const std::string&) {});
    for (auto _ : state) {
        corvane::test::PulseServer server;
        if (!server.Start()) {
            state.SkipWithError("pulseaudio did not start");
            return;
        }
        server.UseForThisProcess();
        std::vector<std::function<void()>> mainList;
        std::mutex listMutex;
        Audio::MainThreadQueue queue = [&](std::function<void()> function) {
            std::lock_guard<std::mutex> lock(listMutex);
            mainList.push_back(std::move(function));
        };
        std::int32_t code = 0;
        auto service = Audio::PlatformAudioService::Create(queue, code);
        if (!service || !service->LoadAudioCaptureDriver()) {
            state.SkipWithError("the loopback device could not be loaded");
            return;
        }
        AudioCapture::AudioCapturerContext context;
        context.audioService = service;
        context.mainThreadQueue = queue;
        context.settings = [] { return AudioCapture::AudioDeviceSettings{}; };
        context.createCaptureMethod = [service](AudioCapture::AudioCapturer&) {
            return std::make_shared<AudioCapture::LoopbackCaptureMethod>(service);
        };
        auto capturer = AudioCapture::AudioCapturer::Create(std::move(context), code);
        auto device = std::make_shared<OnsetTimer>();
        auto sink = std::make_shared<TimerSink>(device);
        capturer->AddSink(sink);
        auto speakers = std::make_shared<OnsetTimer>();
        AudioCapture::PulseCaptureMethod listener;
        listener.Init(Audio::PlatformAudioService::OutputEntry(), speakers);
        listener.Start();
        capturer->Start(true);

        const auto signal = server.WriteSignal(corvane::test::PulseServer::Signal::Clicks, 30.0, 0.8f, 1000.0f, 0.5);
        corvane::test::PulsePlayer player;
        player.Start(server, {"Clicks", "clicks", ""}, signal, "corvane_audio");
        std::this_thread::sleep_for(std::chrono::seconds(12));
        player.Stop();
        capturer->Stop();
        listener.Stop();

        std::lock_guard<std::mutex> deviceLock(device->mutex);
        std::lock_guard<std::mutex> speakersLock(speakers->mutex);
        // Pair each click heard on the speakers with the latest one captured on the device before it.
        std::vector<double> delaysMs;
        for (const auto heard : speakers->onsets) {
            const auto played = std::find_if(device->onsets.rbegin(), device->onsets.rend(),
                                             [&](Clock::time_point onset) { return onset <= heard; });
            if (played != device->onsets.rend()) {
                delaysMs.push_back(std::chrono::duration<double, std::milli>(heard - *played).count());
            }
        }
        std::sort(delaysMs.begin(), delaysMs.end());
        state.counters["clicks_on_device"] = static_cast<double>(device->onsets.size());
        state.counters["clicks_on_speakers"] = static_cast<double>(speakers->onsets.size());
        state.counters["delay_median_ms"] = delaysMs.empty() ? -1.0 : delaysMs[delaysMs.size() / 2];
        state.counters["delay_max_ms"] = delaysMs.empty() ? -1.0 : delaysMs.back();
        state.counters["allocs_per_buffer"] = device->allocationsPerBuffer;
        capturer.reset();
        service->UnInit();
    }
    Audio::SetLogReceiver({});
}
BENCHMARK(LoopbackPassThroughDelay)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
