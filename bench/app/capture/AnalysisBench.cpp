#include "bench/common/AllocationCounter.h"
#include "Percentiles.h"

#include "Source/Graphics/BitmapAnalyser.h"
#include "Source/Graphics/BitmapImage.h"
#include "Source/Graphics/BlackBarDetector.h"
#include "Source/Graphics/MultiBitmapAnalyzer.h"
#include "Source/Graphics/PixelBuffer.h"

#include <benchmark/benchmark.h>

#include <future>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

using namespace Graphics;

namespace {

std::shared_ptr<BitmapImage> FrameOf(std::shared_ptr<PixelBuffer> buffer)
{
    auto bitmap = std::make_shared<BitmapImage>(nullptr);
    bitmap->SetPixelBuffer(std::move(buffer));
    return bitmap;
}

std::shared_ptr<PixelBuffer> NoiseBuffer(int width, int height, unsigned seed)
{
    auto buffer = PixelBuffer::Create(width, height, PixelFormat::BGRA);
    std::uint32_t state = seed;
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(buffer->Row(y));
        for (int x = 0; x < width; ++x) {
            state = state * 1664525u + 1013904223u;
            row[x] = state >> 8;
        }
    }
    return buffer;
}

std::shared_ptr<BitmapImage> NoiseFrame(int width, int height, unsigned seed)
{
    return FrameOf(NoiseBuffer(width, height, seed));
}

// 14 areas spread like an entertainment layout: a ring of 12 along the edges and 2 in the middle.
std::vector<AnalyzedArea> FourteenAreas(float left, float right)
{
    std::vector<AnalyzedArea> areas;
    const float width = right - left;
    for (int i = 0; i < 5; ++i) {
        areas.emplace_back(AreaRect{left + width * i / 5, 0, left + width * (i + 1) / 5, 0.25f});
        areas.emplace_back(AreaRect{left + width * i / 5, 0.75f, left + width * (i + 1) / 5, 1});
    }
    areas.emplace_back(AreaRect{left, 0.25f, left + width * 0.2f, 0.75f});
    areas.emplace_back(AreaRect{right - width * 0.2f, 0.25f, right, 0.75f});
    areas.emplace_back(AreaRect{left + width * 0.3f, 0.3f, left + width * 0.5f, 0.7f});
    areas.emplace_back(AreaRect{left + width * 0.5f, 0.3f, left + width * 0.7f, 0.7f});
    return areas;
}

Util::Display DisplayAt(int index)
{
    Util::Display display;
    display.bounds = {index * 2560, 0, (index + 1) * 2560, 1440};
    display.width = 2560;
    display.height = 1440;
    display.identifier = L"display-" + std::to_wstring(index);
    return display;
}

// The multi-display analysis with letterbox detection on, as the light synchroniser makes it.
std::shared_ptr<MultiBitmapAnalyzer> LetterboxingAnalyzer()
{
    return MultiBitmapAnalyzer::Create(
        [] {
            BitmapAnalyserSettings settings;
            settings.blackBars = BlackBarDetectorOptions{};
            return BitmapAnalyser::Create(settings);
        },
        nullptr);
}

// The analysis of a frame set as the light synchroniser runs it: displays x 14 areas, letterbox
// detection on, 5000 samples per display.
void BM_MultiBitmapAnalysis(benchmark::State& state)
{
    const int displayCount = static_cast<int>(state.range(0));
    const bool random = state.range(1) != 0;
    std::vector<DisplayFrame> displays;
    for (int d = 0; d < displayCount; ++d) {
        displays.emplace_back(DisplayAt(d), NoiseFrame(1024, 576, 17 + d));
    }
    auto analyzer = LetterboxingAnalyzer();
    auto areas = FourteenAreas(0, 1);
    for (int warmUp = 0; warmUp < 20; ++warmUp) {
        analyzer->Analyze(displays, areas, {random, false});
    }
    capturebench::Percentiles times(1 << 16);
    const auto allocationsBefore = corvane::bench::AllocationCount();
    std::int64_t frames = 0;
    for (auto _ : state) {
        times.Time([&] { analyzer->Analyze(displays, areas, {random, false}); });
        ++frames;
    }
    state.counters["allocs_per_frame"] =
        static_cast<double>(corvane::bench::AllocationCount() - allocationsBefore) / static_cast<double>(frames);
    times.Report(state);
    benchmark::DoNotOptimize(areas.data());
}
BENCHMARK(BM_MultiBitmapAnalysis)
    ->ArgNames({"displays", "random"})
    ->Args({1, 1})
    ->Args({1, 0})
    ->Args({3, 1})
    ->Unit(benchmark::kMicrosecond)
    ->MinTime(2.0);

// Pushes a frame's pixels out of every cache level, as a capture the X server has just written
// into shared memory from another core. Rotating over many frames alone is not enough on hosts
// whose last-level cache holds tens of megabytes.
void EvictFromCaches(const PixelBuffer& buffer)
{
#if defined(__SSE2__)
    const std::size_t bytes = static_cast<std::size_t>(buffer.Stride()) * static_cast<std::size_t>(buffer.Height());
    for (std::size_t offset = 0; offset < bytes; offset += 64) {
        _mm_clflush(buffer.Data() + offset);
    }
    _mm_mfence();
#else
    (void)buffer;
#endif
}

// One display analysed as while syncing, but every frame comes cold from memory like a fresh
// capture: 16 frames of 1024 x 576 (38 MB) taken in turn, each flushed from the caches before
// it is analysed. Only the analysis is timed.
void BM_MultiBitmapAnalysisColdFrames(benchmark::State& state)
{
    const bool random = state.range(0) != 0;
    constexpr int kFrames = 16;
    std::vector<std::shared_ptr<PixelBuffer>> buffers;
    std::vector<std::vector<DisplayFrame>> frameSets(kFrames);
    for (int f = 0; f < kFrames; ++f) {
        buffers.push_back(NoiseBuffer(1024, 576, 101 + f));
        frameSets[f].emplace_back(DisplayAt(0), FrameOf(buffers.back()));
    }
    auto analyzer = LetterboxingAnalyzer();
    auto areas = FourteenAreas(0, 1);
    for (int warmUp = 0; warmUp < 20; ++warmUp) {
        analyzer->Analyze(frameSets[warmUp % kFrames], areas, {random, false});
    }
    capturebench::Percentiles times(1 << 16);
    const auto allocationsBefore = corvane::bench::AllocationCount();
    std::int64_t analysed = 0;
    for (auto _ : state) {
        const int f = static_cast<int>(analysed % kFrames);
        EvictFromCaches(*buffers[f]);
        times.Time([&] { analyzer->Analyze(frameSets[f], areas, {random, false}); });
        ++analysed;
    }
    state.counters["allocs_per_frame"] =
        static_cast<double>(corvane::bench::AllocationCount() - allocationsBefore) / static_cast<double>(analysed);
    times.Report(state);
    benchmark::DoNotOptimize(areas.data());
}
BENCHMARK(BM_MultiBitmapAnalysisColdFrames)
    ->ArgNames({"random"})
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMicrosecond)
    ->MinTime(2.0);

// One display's 14 areas analysed on the calling thread only, or spread over the worker threads:
// whether the parallel pass pays.
void BM_AreasSerialOrParallel(benchmark::State& state)
{
    const bool parallel = state.range(0) != 0;
    auto bitmap = NoiseFrame(1024, 576, 5);
    BitmapAnalyserSettings settings;
    settings.maxSamples = static_cast<int>(state.range(1));
    auto analyser = BitmapAnalyser::Create(settings);
    auto areas = FourteenAreas(0, 1);
    capturebench::Percentiles times(1 << 16);
    for (auto _ : state) {
        times.Time([&] { analyser->Analyze(bitmap, areas, {true, parallel}); });
    }
    times.Report(state);
}
BENCHMARK(BM_AreasSerialOrParallel)
    ->ArgNames({"async", "samples"})
    ->Args({0, 5000})
    ->Args({1, 5000})
    ->Args({0, 100000})
    ->Args({1, 100000})
    ->Unit(benchmark::kMicrosecond)
    ->MinTime(1.0);

// What a new thread per area costs by itself: 14 std::async tasks that do nothing.
void BM_ThreadPerAreaSpawnCost(benchmark::State& state)
{
    capturebench::Percentiles times(1 << 16);
    for (auto _ : state) {
        times.Time([] {
            std::future<int> tasks[14];
            for (auto& task : tasks) {
                task = std::async(std::launch::async, [] { return 1; });
            }
            int sum = 0;
            for (auto& task : tasks) {
                sum += task.get();
            }
            benchmark::DoNotOptimize(sum);
        });
    }
    times.Report(state);
}
BENCHMARK(BM_ThreadPerAreaSpawnCost)->Unit(benchmark::kMicrosecond)->MinTime(1.0);

void BM_BlackBarDetect(benchmark::State& state)
{
    auto bitmap = NoiseFrame(1024, 576, 3);
    auto detector = BlackBarDetector::Create({});
    bitmap->Lock();
    Util::TRect<int> picture;
    capturebench::Percentiles times(1 << 20);
    const auto allocationsBefore = corvane::bench::AllocationCount();
    std::int64_t frames = 0;
    for (auto _ : state) {
        times.Time([&] { detector->Detect(bitmap, picture); });
        ++frames;
    }
    state.counters["allocs_per_frame"] =
        static_cast<double>(corvane::bench::AllocationCount() - allocationsBefore) / static_cast<double>(frames);
    times.Report(state);
    bitmap->Unlock();
}
BENCHMARK(BM_BlackBarDetect)->Unit(benchmark::kMicrosecond)->MinTime(1.0);

}  // namespace
