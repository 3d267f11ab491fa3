// Time from a click in the played signal to the energy and beat analyser's beat report, on the real
// road: a private PulseAudio with a player client, the capture method over the monitor of the default
// sink, the capturer and the analyser in its sink. The same click signal also goes through
// `aubioonset` (Debian aubio-tools) as a reference onset detector, and through the analyser offline.

#include "bench/common/AllocationCounter.h"

#include "Source/Audio/AudioAnalyser.h"
#include "Source/Audio/AudioLog.h"
#include "Source/Audio/AudioUtil.h"
#include "Source/Audio/PlatformAudioService.h"
#include "Source/AudioCapture/AudioCapturer.h"
#include "Source/AudioCapture/PulseCaptureMethod.h"

#include "common/pulse/PulseServer.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <fstream>
#include <mutex>
#include <numbers>
#include <numeric>
#include <random>
#include <sstream>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr double kRate = 48000.0;
constexpr double kClickPeriod = 0.5;
constexpr float kClickAmplitude = 0.8f;
constexpr float kClickFrequency = 1000.0f;

struct Summary {
    double mean = 0;
    double median = 0;
    double max = 0;
};

Summary Summarise(std::vector<double> values)
{
    Summary summary;
    if (values.empty()) {
        return summary;
    }
    std::sort(values.begin(), values.end());
    summary.mean = std::accumulate(values.begin(), values.end(), 0.0) / static_cast<double>(values.size());
    summary.median = values[values.size() / 2];
    summary.max = values.back();
    return summary;
}

// Finds click onsets in captured buffers and times the analyser's beat reports against them.
class BeatTimer : public AudioCapture::IAudioCaptureSink {
public:
    BeatTimer() : analyser(std::make_shared<Audio::AudioAnalyser>(Audio::AudioAnalyser::Clock{})) {}

    void OnAudioInfo(const Audio::AudioInfo& info) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        analyser->SetAudioInfo(info);
    }

    void OnAudioData(const Audio::AudioData& data) override
    {
        const auto delivered = Clock::now();
        std::lock_guard<std::mutex> lock(mutex);
        // Heap allocations of the whole process over 500 buffers of steady capture.
        ++buffers;
        if (buffers == 200) {
            allocationsAt200 = corvane::bench::AllocationCount();
        } else if (buffers == 700) {
            allocationsPerBuffer = static_cast<double>(corvane::bench::AllocationCount() - allocationsAt200) / 500.0;
        }
        const auto* samples = static_cast<const float*>(data.samples);
        for (std::uint32_t i = 0; i < data.frames; ++i) {
            const bool loud = std::fabs(samples[2 * i]) > 0.05f;
            if (loud && quietFrames > 4800) {
                // The onset frame was rendered (frames after it) before this buffer was complete.
                const auto after = std::chrono::duration<double>((data.frames - i) / kRate);
                lastClick = delivered - std::chrono::duration_cast<Clock::duration>(after);
                clickPending = true;
                ++clicks;
            }
            quietFrames = loud ? 0 : quietFrames + 1;
        }
        analyser->Analyse(data, options, levels, options.fluxThreshold);
        const bool beat = std::max(levels[0], levels[1]) == options.highLevel;
        if (beat) {
            ++beats;
            if (clickPending) {
                latenciesMs.push_back(std::chrono::duration<double, std::milli>(Clock::now() - lastClick).count());
            }
        }
        clickPending = clickPending && !beat;
    }

    void OnAudioDataError(AudioCapture::CaptureError) override {}

    std::mutex mutex;
    std::shared_ptr<Audio::AudioAnalyser> analyser;
    Audio::AudioAnalyserOptions options;
    std::vector<float> levels = std::vector<float>(2, 0.0f);
    std::uint64_t quietFrames = 1000000;
    Clock::time_point lastClick;
    bool clickPending = false;
    int clicks = 0;
    int beats = 0;
    int buffers = 0;
    std::uint64_t allocationsAt200 = 0;
    double allocationsPerBuffer = -1.0;
    std::vector<double> latenciesMs;
};

void ClickToBeatReportLive(benchmark::State& state)
{
    Audio::SetLogReceiver([](const std::string&) {});
    for (auto _ : state) {
        corvane::test::PulseServer server;
        if (!server.Start()) {
            state.SkipWithError("pulseaudio did not start");
            return;
        }
        server.UseForThisProcess();
        const auto signal = server.WriteSignal(corvane::test::PulseServer::Signal::Clicks, 30.0, kClickAmplitude,
                                               kClickFrequency, kClickPeriod);
        std::int32_t code = 0;
        std::vector<std::function<void()>> mainList;
        std::mutex listMutex;
        Audio::MainThreadQueue queue = [&](std::function<void()> function) {
            std::lock_guard<std::mutex> lock(listMutex);
            mainList.push_back(std::move(function));
        };
        auto service = Audio::PlatformAudioService::Create(queue, code);
        AudioCapture::AudioCapturerContext context;
        context.audioService = service;
        context.mainThreadQueue = queue;
        context.settings = [] { return AudioCapture::AudioDeviceSettings{}; };
        context.createCaptureMethod = [](AudioCapture::AudioCapturer&) {
            return std::make_shared<AudioCapture::PulseCaptureMethod>();
        };
        auto capturer = AudioCapture::AudioCapturer::Create(std::move(context), code);
        auto timer = std::make_shared<BeatTimer>();
        capturer->AddSink(timer);
        capturer->Start(true);
        corvane::test::PulsePlayer player;
        player.Start(server, {"Clicks", "clicks", ""}, signal);
        std::this_thread::sleep_for(std::chrono::seconds(22));
        capturer->Stop();
        player.Stop();
        std::lock_guard<std::mutex> lock(timer->mutex);
        // The clicks of the 10-second preheat give no beat; count the ones after it.
        const auto summary = Summarise(timer->latenciesMs);
        state.counters["clicks"] = timer->clicks;
        state.counters["beats"] = timer->beats;
        state.counters["allocs_per_buffer"] = timer->allocationsPerBuffer;
        state.counters["click_to_beat_mean_ms"] = summary.mean;
        state.counters["click_to_beat_median_ms"] = summary.median;
        state.counters["click_to_beat_max_ms"] = summary.max;
        capturer.reset();
        service->UnInit();
    }
    Audio::SetLogReceiver({});
}
BENCHMARK(ClickToBeatReportLive)->Iterations(1)->Unit(benchmark::kSecond);

constexpr std::size_t kFirstClick = 4800;  // 0.1 s

// The click signal, 48 kHz mono, over a -60 dBFS noise floor (aubioonset finds nothing after the first
// onset in digital silence): a 5 ms burst every half second from 0.1 s on.
std::vector<float> ClickSignal(double seconds)
{
    std::vector<float> samples(static_cast<std::size_t>(seconds * kRate));
    const auto period = static_cast<std::size_t>(kClickPeriod * kRate);
    std::mt19937 random(3);
    std::uniform_real_distribution<float> noise(-0.001f, 0.001f);
    for (std::size_t i = 0; i < samples.size(); ++i) {
        const double phase = 2.0 * std::numbers::pi * kClickFrequency * static_cast<double>(i) / kRate;
        const bool inClick = i >= kFirstClick && (i - kFirstClick) % period < 240;
        samples[i] = noise(random) + (inClick ? kClickAmplitude * static_cast<float>(std::sin(phase)) : 0.0f);
    }
    return samples;
}

void ClickToBeatReportOfflineWithAubioReference(benchmark::State& state)
{
    Audio::SetLogReceiver([](const std::string&) {});
    const double seconds = 30.0;
    const auto mono = ClickSignal(seconds);
    const auto period = static_cast<std::size_t>(kClickPeriod * kRate);
    for (auto _ : state) {
        // The analyser on 1024-frame buffers: a beat is reported when the block holding the click ends.
        std::int64_t now = 1000000;
        double signalMs = 0.0;
        auto analyser = std::make_shared<Audio::AudioAnalyser>([&] { return now; });
        Audio::AudioInfo info;
        info.format = Audio::AudioSampleFormat::Float32;
        info.bitsPerSample = 32;
        info.channels = 2;
        info.sampleRate = 48000;
        analyser->SetAudioInfo(info);
        Audio::AudioAnalyserOptions options;
        std::vector<float> levels(2);
        std::vector<float> stereo(2048);
        std::vector<double> delays;
        for (std::size_t start = 0; start + 1024 <= mono.size(); start += 1024) {
            for (std::size_t i = 0; i < 1024; ++i) {
                stereo[2 * i] = stereo[2 * i + 1] = mono[start + i];
            }
            signalMs += 1024.0 / 48.0;
            now = 1000000 + static_cast<std::int64_t>(signalMs);
            analyser->Analyse(Audio::AudioData{stereo.data(), 1024}, options, levels, options.fluxThreshold);
            if (levels[0] == options.highLevel) {
                const std::size_t click = kFirstClick + ((start + 1023 - kFirstClick) / period) * period;
                delays.push_back((static_cast<double>(start + 1024 - click)) * 1000.0 / kRate);
            }
        }
        const auto ours = Summarise(delays);
        state.counters["ours_beats"] = static_cast<double>(delays.size());
        state.counters["ours_block_delay_mean_ms"] = ours.mean;
        state.counters["ours_block_delay_max_ms"] = ours.max;

        // aubioonset on the same signal, with our block and hop sizes and with its defaults.
        const std::string wav = "/tmp/corvane-clicks-" + std::to_string(::getpid()) + ".wav";
        Audio::AudioUtil::WriteWavFile(wav, mono.data(), static_cast<std::uint32_t>(mono.size()), info);
        for (const auto& [label, arguments] : std::vector<std::pair<std::string, std::string>>{
                 {"aubio_1024_512", "-B 1024 -H 512"}, {"aubio_default", ""}}) {
            const std::string command = "aubioonset -i " + wav + " " + arguments + " 2>/dev/null";
            FILE* pipe = ::popen(command.c_str(), "r");
            if (pipe == nullptr) {
                state.SkipWithError("aubioonset not available");
                return;
            }
            std::vector<double> errors;
            char line[128];
            while (std::fgets(line, sizeof(line), pipe) != nullptr) {
                const double onset = std::strtod(line, nullptr);
                const double first = static_cast<double>(kFirstClick) / kRate;
                const double nearest = first + std::round((onset - first) / kClickPeriod) * kClickPeriod;
                errors.push_back((onset - nearest) * 1000.0);
            }
            ::pclose(pipe);
            const auto summary = Summarise(errors);
            state.counters[label + "_onsets"] = static_cast<double>(errors.size());
            state.counters[label + "_error_mean_ms"] = summary.mean;
            state.counters[label + "_error_max_ms"] = summary.max;
        }
        std::remove(wav.c_str());
    }
    state.counters["clicks"] = seconds / kClickPeriod;
    Audio::SetLogReceiver({});
}
BENCHMARK(ClickToBeatReportOfflineWithAubioReference)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
