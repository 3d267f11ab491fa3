// The cost of one streamed frame from end to end, as the demo streams it: the stream advances its
// clock, the mixer renders the demo's sweep effect into the area's lights, the message is
// serialised and sent through DTLS to a loopback peer. At 50 frames a second the budget is one
// 20 ms frame period; the target is that a frame costs under 1 % of it (200 us), and that
// streaming at that rate takes under 1 % of one core.

#include "bench/common/AllocationCounter.h"
#include "AreaSweepEffect.h"

#include "qirstream/effects/Mixer.h"
#include "qirstream/effects/TimeProviderDefault.h"
#include "qirstream/model/Bridge.h"
#include "qirstream/model/BridgeSettings.h"
#include "qirstream/model/Color.h"
#include "qirstream/model/Group.h"
#include "qirstream/model/Light.h"
#include "qirstream/model/Location.h"
#include "qirstream/model/TimeManager.h"
#include "qirstream/transport/DtlsConnector.h"
#include "qirstream/transport/DtlsEntropyProvider.h"
#include "qirstream/transport/Stream.h"
#include "qirstream/transport/StreamSettings.h"
#include "support/execution/ProviderOverride.h"

#include "MarkingStreamFactory.h"
#include "common/dtls/DtlsTestPeer.h"

#include <benchmark/benchmark.h>

#include <time.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <numeric>
#include <thread>
#include <vector>

namespace {

using namespace qirstream;

constexpr double FramePeriodUs = 20000.0;

struct EndToEndAppSettings {
    std::int32_t GetActivationOverride() const { return 1; }
};


// A paired bridge whose selected area holds the lights in a row across the room.
std::shared_ptr<Bridge> BridgeWithArea(int lightCount)
{
    auto bridge = std::make_shared<Bridge>("a1b2c3fffe123456", "127.0.0.1", true, std::make_shared<BridgeSettings>());
    bridge->SetModelId("KWZ002");
    bridge->SetApiversion("1.62.0");
    bridge->SetSwversion("1962097030");
    bridge->SetUser("application-key");
    bridge->SetAppId("bench-app-id");
    bridge->SetIsAuthorized(true);
    bridge->SetClientKey(bench::ClientKey);
    auto group = std::make_shared<Group>();
    group->SetId("9d6f2c1e-5b7a-4c3d-8e9f-0a1b2c3d4e5f");
    for (int i = 0; i < lightCount; ++i) {
        auto light = std::make_shared<Light>();
        light->SetId(std::to_string(i));
        light->SetPosition(Location(lightCount == 1 ? 0.0 : -1.0 + 2.0 * i / (lightCount - 1), 0.8));
        group->GetLights()->push_back(light);
    }
    bridge->GetGroups()->push_back(group);
    bridge->SelectGroup(group->GetId());
    return bridge;
}

int Quiet(const char*)
{
    return 0;
}

double Percentile(std::vector<double>& samples, double fraction)
{
    const auto index = static_cast<std::size_t>(fraction * static_cast<double>(samples.size() - 1));
    std::nth_element(samples.begin(), samples.begin() + static_cast<std::ptrdiff_t>(index), samples.end());
    return samples[index];
}

// A stream over DTLS to a loopback peer, with the demo's sweep mixed into an area of `lightCount`
// lights; the players read the stream's clock.
struct SweepRig {
    explicit SweepRig(int lightCount) : bridge(BridgeWithArea(lightCount))
    {
        settings->SetStreamingPort(peer.GetPort());
        mixer.SetGroup(bridge->FindSelectedGroup());
        auto sweep = std::make_shared<qirstream_demo::AreaSweepEffect>("sweep", 1, Color(0.0, 0.6, 1.0), 2000.0, 0.8);
        sweep->Enable();
        mixer.AddEffect(sweep);
    }

    void RenderMixer()
    {
        mixer.Lock();
        mixer.Render();
        mixer.Unlock();
    }

    test_common::DtlsTestPeer peer{{"bench-app-id", bench::KeyBytes}};
    std::shared_ptr<TimeManager> clock = std::make_shared<TimeManager>();
    support::ProviderOverride<std::shared_ptr<ITimeProvider>> playersClock{clock};
    std::shared_ptr<StreamSettings> settings = std::make_shared<StreamSettings>();
    Stream stream{settings, std::make_shared<EndToEndAppSettings>(), clock,
                  std::make_shared<DtlsConnector>(std::make_shared<DtlsEntropyProvider>(), &Quiet),
                  std::make_shared<bench::MarkingFactory>()};
    std::shared_ptr<Bridge> bridge;
    Mixer mixer;
};

// range(0): lights in the area (the demo's two-light area, and a large twenty-light one).
void EndToEndFrame(benchmark::State& state)
{
    SweepRig rig(static_cast<int>(state.range(0)));
    Stream& stream = rig.stream;
    if (!stream.Start(rig.bridge)) {
        state.SkipWithError("the stream did not start");
        return;
    }
    stream.SetRenderCallback([&rig] { rig.RenderMixer(); });

    std::vector<double> samples;
    samples.reserve(static_cast<std::size_t>(state.max_iterations));
    std::uint64_t allocations = 0;
    for (auto _ : state) {
        const std::uint64_t before = corvane::bench::ThreadAllocationCount();
        const auto started = std::chrono::steady_clock::now();
        stream.RenderFrame();
        samples.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - started).count());
        allocations += corvane::bench::ThreadAllocationCount() - before;
    }
    const std::uint32_t frames = stream.GetFrameCount();
    stream.Stop();
    if (samples.empty()) {
        return;
    }
    if (frames != samples.size()) {
        state.SkipWithError("not every frame was sent");
        return;
    }
    const double mean = std::accumulate(samples.begin(), samples.end(), 0.0) / static_cast<double>(samples.size());
    state.counters["mean_us"] = mean;
    state.counters["p50_us"] = Percentile(samples, 0.50);
    state.counters["p99_us"] = Percentile(samples, 0.99);
    // Share of one core that 50 frames a second take: mean frame cost over the 20 ms period.
    state.counters["core_pct_at_50fps"] = mean / FramePeriodUs * 100.0;
    state.counters["allocs_per_frame"] = static_cast<double>(allocations) / static_cast<double>(samples.size());
}
BENCHMARK(EndToEndFrame)->Arg(2)->Arg(20)->Iterations(20000)->Unit(benchmark::kMicrosecond);

double ThreadCpuMs()
{
    timespec now {};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1000.0 + static_cast<double>(now.tv_nsec) / 1e6;
}

// The stream's own render thread at its real pace (50 frames a second) for three seconds: the
// CPU time that thread takes per second of streaming, wake-ups and sleeps included. The render
// callback reads the thread's CPU clock, so the peer and the bench's own thread do not count.
void StreamingCpuPerSecond(benchmark::State& state)
{
    SweepRig rig(2);
    Stream& stream = rig.stream;

    constexpr int WarmUpFrames = 10;
    std::atomic<int> frames{0};
    std::atomic<double> firstCpuMs{0.0};
    std::atomic<double> lastCpuMs{0.0};
    std::atomic<std::int64_t> firstWallNs{0};
    std::atomic<std::int64_t> lastWallNs{0};
    stream.SetRenderCallback([&] {
        rig.RenderMixer();
        const auto wall = std::chrono::steady_clock::now().time_since_epoch().count();
        if (++frames == WarmUpFrames) {
            firstCpuMs = ThreadCpuMs();
            firstWallNs = wall;
        }
        lastCpuMs = ThreadCpuMs();
        lastWallNs = wall;
    });
    for (auto _ : state) {
        if (!stream.StartWithRenderThread(rig.bridge)) {
            state.SkipWithError("the stream did not start");
            return;
        }
        std::this_thread::sleep_for(std::chrono::seconds(3));
        stream.Stop();
    }
    const double seconds = static_cast<double>(lastWallNs - firstWallNs) / 1e9;
    if (frames <= WarmUpFrames || seconds <= 0.0) {
        state.SkipWithError("too few frames");
        return;
    }
    const double cpuMsPerSecond = (lastCpuMs - firstCpuMs) / seconds;
    state.counters["frames_per_s"] = (frames - WarmUpFrames) / seconds;
    state.counters["cpu_ms_per_s"] = cpuMsPerSecond;
    state.counters["core_pct"] = cpuMsPerSecond / 10.0;
    state.counters["cpu_us_per_frame"] = (lastCpuMs - firstCpuMs) * 1000.0 / (frames - WarmUpFrames);
}
BENCHMARK(StreamingCpuPerSecond)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
