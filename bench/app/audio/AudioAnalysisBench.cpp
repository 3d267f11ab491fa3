// The analysers on the capture path: one energy and beat analysis per 1024 frames, one music analysis
// per 512 frames with 20 bands, and the heap allocations each makes per buffer (there must be none).

#include "bench/common/AllocationCounter.h"

#include "Source/Audio/AudioAnalyser.h"
#include "Source/Audio/AudioLog.h"
#include "Source/Audio/MusicAnalyser.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <numbers>
#include <random>
#include <thread>
#include <vector>

namespace {

Audio::AudioInfo StereoFloat()
{
    Audio::AudioInfo info;
    info.format = Audio::AudioSampleFormat::Float32;
    info.bitsPerSample = 32;
    info.channels = 2;
    info.sampleRate = 48000;
    info.bufferDurationMs = 1024.0 / 48.0;
    return info;
}

// Ten seconds of music-like stereo: noise, a bass line, a melody and a click every half second.
std::vector<float> MusicLike(std::size_t frames)
{
    std::vector<float> samples(2 * frames);
    std::mt19937 random(42);
    std::uniform_real_distribution<float> noise(-0.05f, 0.05f);
    for (std::size_t i = 0; i < frames; ++i) {
        const double t = static_cast<double>(i) / 48000.0;
        const float bass = 0.3f * static_cast<float>(std::sin(2.0 * std::numbers::pi * 55.0 * t));
        const float melody = 0.2f * static_cast<float>(std::sin(2.0 * std::numbers::pi * 440.0 * t));
        const float click = (i % 24000) < 240 ? 0.6f * static_cast<float>(std::sin(2.0 * std::numbers::pi * 1000.0 * t)) : 0.0f;
        samples[2 * i] = bass + melody + click + noise(random);
        samples[2 * i + 1] = bass + 0.5f * melody + click + noise(random);
    }
    return samples;
}

void EnergyBeatPer1024Frames(benchmark::State& state)
{
    Audio::SetLogReceiver([](const std::string&) {});
    std::int64_t now = 1000000;
    auto analyser = std::make_shared<Audio::AudioAnalyser>([&now] { return now; });
    analyser->SetAudioInfo(StereoFloat());
    const std::size_t frames = 48000 * 10;
    const auto signal = MusicLike(frames);
    Audio::AudioAnalyserOptions options;
    std::vector<float> levels(2);
    std::size_t at = 0;
    // Warm up past the first block (which resets), then count the allocations of 2000 buffers.
    analyser->Analyse(Audio::AudioData{signal.data(), 1024}, options, levels, options.fluxThreshold);
    const auto allocationsBefore = corvane::bench::AllocationCount();
    for (int i = 0; i < 2000; ++i) {
        now += 21;
        analyser->Analyse(Audio::AudioData{signal.data() + 2 * at, 1024}, options, levels, options.fluxThreshold);
        at = (at + 1024) % (frames - 1024);
    }
    state.counters["allocs_per_buffer"] =
        static_cast<double>(corvane::bench::AllocationCount() - allocationsBefore) / 2000.0;
    for (auto _ : state) {
        now += 21;
        analyser->Analyse(Audio::AudioData{signal.data() + 2 * at, 1024}, options, levels, options.fluxThreshold);
        benchmark::DoNotOptimize(levels.data());
        at = (at + 1024) % (frames - 1024);
    }
    Audio::SetLogReceiver({});
}
BENCHMARK(EnergyBeatPer1024Frames)->Unit(benchmark::kMicrosecond);

void MusicPer512FramesWith20Bands(benchmark::State& state)
{
    Audio::SetLogReceiver([](const std::string&) {});
    std::int64_t now = 1000000;
    const bool threaded = state.range(0) != 0;
    auto analyser = Audio::MusicAnalyser::Create(Audio::MusicAnalyserOptions{}, [&now] { return now; }, threaded);
    analyser->SetAudioInfo(StereoFloat(), false);
    const std::size_t frames = 48000 * 10;
    const auto signal = MusicLike(frames);
    Audio::MusicAnalyserParams params;
    params.ShuffleDelay = 500;
    const std::uint32_t channels = 19;  // 20 bands
    std::vector<float> outputs(channels);
    bool minor = false;
    bool major = false;
    analyser->Analyse(Audio::AudioData{signal.data(), 512}, params, channels, minor, major, outputs);
    std::size_t at = 0;
    const auto allocationsBefore = corvane::bench::AllocationCount();
    for (int i = 0; i < 2000; ++i) {
        now += 11;
        analyser->Analyse(Audio::AudioData{signal.data() + 2 * at, 512}, params, channels, minor, major, outputs);
        at = (at + 512) % (frames - 512);
    }
    state.counters["allocs_per_buffer"] =
        static_cast<double>(corvane::bench::AllocationCount() - allocationsBefore) / 2000.0;
    for (auto _ : state) {
        now += 11;
        analyser->Analyse(Audio::AudioData{signal.data() + 2 * at, 512}, params, channels, minor, major, outputs);
        benchmark::DoNotOptimize(outputs.data());
        at = (at + 512) % (frames - 512);
    }
    Audio::SetLogReceiver({});
}
// 0: the analysis alone; 1: with the smoothing thread running beside it (the program's set-up).
BENCHMARK(MusicPer512FramesWith20Bands)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void MusicSmoothingPass(benchmark::State& state)
{
    auto analyser = Audio::MusicAnalyser::Create(Audio::MusicAnalyserOptions{}, {}, false);
    analyser->SetAudioInfo(StereoFloat(), false);
    const auto signal = MusicLike(512);
    std::vector<float> outputs(19);
    bool minor = false;
    bool major = false;
    analyser->Analyse(Audio::AudioData{signal.data(), 512}, Audio::MusicAnalyserParams{}, 19, minor, major, outputs);
    for (auto _ : state) {
        benchmark::DoNotOptimize(analyser->Interpolate(30.0));
    }
}
BENCHMARK(MusicSmoothingPass)->Unit(benchmark::kMicrosecond);

// The smoothing thread's pace over one second beside the analysis fed at the capture's pace, as the
// loop rate it measures itself, sampled every 96 ms (target: 30 passes a second).
void MusicSmoothingThreadPassesPerSecond(benchmark::State& state)
{
    auto analyser = Audio::MusicAnalyser::Create(Audio::MusicAnalyserOptions{});
    analyser->SetAudioInfo(StereoFloat(), false);
    const auto signal = MusicLike(48000);
    std::vector<float> outputs(19);
    bool minor = false;
    bool major = false;
    double rates = 0;
    int samples = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        for (std::size_t at = 0; at + 512 <= 48000; at += 512) {
            analyser->Analyse(Audio::AudioData{signal.data() + 2 * at, 512}, Audio::MusicAnalyserParams{}, 19, minor,
                              major, outputs);
            const auto due = start + std::chrono::microseconds(at * 1000000 / 48000);
            std::this_thread::sleep_until(due);
            if (at % 4608 == 0) {  // every 96 ms
                rates += analyser->LoopRate();
                ++samples;
            }
        }
    }
    state.counters["passes_per_second"] = samples > 0 ? rates / samples : 0.0;
}
BENCHMARK(MusicSmoothingThreadPassesPerSecond)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace
