// A soak of the video road: area effects in a mixer, their colours written
// every frame, and one stream frame rendered and sent per pass, for the
// frames of ten minutes at 60 Hz, run as fast as it goes.
#include <benchmark/benchmark.h>

#include "bench/common/AllocationCounter.h"

#include "qirstream/effects/AreaEffect.h"
#include "qirstream/effects/Mixer.h"
#include "qirstream/effects/TimeProviderDefault.h"
#include "qirstream/model/CuboidArea.h"
#include "qirstream/transport/Stream.h"
#include "support/execution/ProviderOverride.h"

#include "qirstream/transport/StreamFakes.h"
#include "qirstream/transport/StreamTestBridge.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

namespace {

using namespace qirstream;

constexpr int GridSize = 4; // 16 screen areas
constexpr int LightCount = 20;
constexpr int64_t FramesIn10Minutes = 10 * 60 * 60;

class FrameClock : public ITimeProvider {
public:
    int64_t Now() override { return now; }
    int64_t now = 0;
};

// Drops every message: a soak must not keep what it sends.
class DiscardingConnector : public IConnector {
public:
    bool Connect(std::shared_ptr<Bridge>, std::uint16_t) override { return true; }
    void Disconnect() override {}
    bool Send(const std::uint8_t* data, std::uint32_t size) override
    {
        bytes += size;
        benchmark::DoNotOptimize(data);
        return true;
    }
    uint64_t bytes = 0;
};

long resident_kib()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0) {
            return std::stol(line.substr(6));
        }
    }
    return -1;
}

struct VideoRoad {
    VideoRoad()
        : clock(std::make_shared<FrameClock>())
        , clockOverride(clock)
        , mixer(std::make_shared<Mixer>())
        , connector(std::make_shared<DiscardingConnector>())
    {
        std::vector<std::string> ids;
        for (int i = 0; i < LightCount; ++i) {
            ids.push_back(std::to_string(i));
        }
        bridge = test::MakeReadyBridge(true, ids);
        const GroupPtr group = bridge->FindSelectedGroup();
        for (int i = 0; i < LightCount; ++i) {
            (*group->GetLights())[i]->SetPosition(
                Location(-0.95 + 1.9 * (i % 5) / 4.0, -0.95 + 1.9 * (i / 5) / 3.0, 0.5 - 0.25 * (i % 3)));
        }
        mixer->SetGroup(group);
        const double step = 2.0 / GridSize;
        for (int row = 0; row < GridSize; ++row) {
            for (int column = 0; column < GridSize; ++column) {
                auto effect = std::make_shared<AreaEffect>("background", 0, false);
                effect->SetArea(CuboidArea(Location(-1 + column * step, 1 - row * step, 1),
                    Location(-1 + (column + 1) * step, 1 - (row + 1) * step, -1), "area", false));
                mixer->AddEffect(effect);
                effect->Enable();
                effects.push_back(effect);
            }
        }
        stream = std::make_unique<Stream>(std::make_shared<StreamSettings>(), std::make_shared<test::FakeAppSettings>(),
            std::make_shared<test::FakeTimeManager>(), connector, std::make_shared<test::FakeStreamFactory>());
        stream->Start(bridge);
        stream->SetRenderCallback([mixer = mixer] {
            mixer->Lock();
            mixer->Render();
            mixer->Unlock();
        });
    }

    ~VideoRoad() { stream->Stop(); }

    // One pass of the graphics synchroniser: every area's new screen colour, then one frame.
    void Frame(int64_t frame)
    {
        clock->now = frame * 1000 / 60;
        for (std::size_t i = 0; i < effects.size(); ++i) {
            const double phase = static_cast<double>((frame + static_cast<int64_t>(i) * 7) % 256) / 255.0;
            effects[i]->SetFixedColor(Color(phase, 1.0 - phase, 0.5 * phase));
        }
        stream->RenderFrame();
    }

    std::shared_ptr<FrameClock> clock;
    support::ProviderOverride<std::shared_ptr<ITimeProvider>> clockOverride;
    std::shared_ptr<Mixer> mixer;
    std::shared_ptr<DiscardingConnector> connector;
    std::shared_ptr<Bridge> bridge;
    std::vector<std::shared_ptr<AreaEffect>> effects;
    std::unique_ptr<Stream> stream;
};

double percentile(std::vector<double> samples, double fraction)
{
    if (samples.empty()) {
        return 0.0;
    }
    const auto index = static_cast<std::size_t>(fraction * static_cast<double>(samples.size() - 1));
    std::nth_element(samples.begin(), samples.begin() + static_cast<std::ptrdiff_t>(index), samples.end());
    return samples[index];
}

// 16 area effects on 20 lights, 36000 frames (10 minutes at 60 Hz). RSS growth
// is measured after a warm-up of one second's frames and must stay within 1 MiB.
void BM_VideoRoadSoak10Minutes60Hz(benchmark::State& state)
{
    for (auto _ : state) {
        VideoRoad road;
        constexpr int64_t WarmUp = 60;
        for (int64_t frame = 0; frame < WarmUp; ++frame) {
            road.Frame(frame);
        }
        // The timing samples are in place before the first reading, so they do not count as growth.
        std::vector<double> microseconds(static_cast<std::size_t>(FramesIn10Minutes), 0.0);
        microseconds.clear();
        const long rssBefore = resident_kib();
        const uint64_t allocationsBefore = corvane::bench::AllocationCount();
        const auto soakStart = std::chrono::steady_clock::now();
        for (int64_t frame = WarmUp; frame < WarmUp + FramesIn10Minutes; ++frame) {
            const auto start = std::chrono::steady_clock::now();
            road.Frame(frame);
            microseconds.push_back(
                std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
        }
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - soakStart).count();
        const uint64_t allocations = corvane::bench::AllocationCount() - allocationsBefore;
        const long rssGrowth = resident_kib() - rssBefore;

        state.counters["frames"] = static_cast<double>(FramesIn10Minutes);
        state.counters["soak_s"] = seconds;
        state.counters["p50_us"] = percentile(microseconds, 0.50);
        state.counters["p99_us"] = percentile(microseconds, 0.99);
        state.counters["allocs_per_frame"] = static_cast<double>(allocations) / FramesIn10Minutes;
        state.counters["rss_growth_kib"] = static_cast<double>(rssGrowth);
        state.counters["sent_mib"] = static_cast<double>(road.connector->bytes) / (1024.0 * 1024.0);
        if (road.stream->GetFrameCount() != static_cast<std::uint32_t>(WarmUp + FramesIn10Minutes)) {
            state.SkipWithError("not every frame was rendered");
        }
        if (rssGrowth > 1024) {
            state.SkipWithError("resident memory grew by more than 1 MiB");
        }
    }
}
BENCHMARK(BM_VideoRoadSoak10Minutes60Hz)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
