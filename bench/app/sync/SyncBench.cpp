// The light synchronisers' hot paths: one graphics loop pass, the loop's rate held against a real
// DTLS stream, and the time from a change on the screen to the first stream message carrying it.
#include <filesystem>
#include <string>

// The benchmark binary is built without the test binaries' folder definitions; the simulator
// helpers find the build from where this binary lies (build/bin/app_bench, the build folder inside
// the source tree).
namespace syncbench {
inline const std::string& BinaryDir() {
    static const std::string dir =
        std::filesystem::read_symlink("/proc/self/exe").parent_path().parent_path().string();
    return dir;
}
inline const std::string& SourceDir() {
    static const std::string dir = std::filesystem::path(BinaryDir()).parent_path().string();
    return dir;
}
}  // namespace syncbench
#define CORVANE_BINARY_DIR syncbench::BinaryDir().c_str()
#define CORVANE_SOURCE_DIR syncbench::SourceDir().c_str()

#include "bench/common/AllocationCounter.h"
#include "../capture/Percentiles.h"

#include "Source/Light/Sync/GraphicsLightSynchronizer.h"
#include "Source/Platform/Displays.h"
#include "Source/Platform/Folders.h"
#include "Source/Platform/Log.h"
#include "tests/common/app/TestFrames.h"
#include "tests/app/Light/SyncSimRig.h"
#include "tests/common/display/XvfbDisplay.h"

// The test painter is one source file of the test binary; the benchmark builds it in as well.
#include "tests/common/app/XTestPattern.cpp"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <thread>

namespace {

using corvane::test::BridgeSimProcess;
using Qir::GraphicsLightSynchronizer;

// A 4 x 8 grid of areas over the screen and the room.
Core::Config::CaptureOption GridOption() {
    std::vector<Core::Config::QirArea> areas;
    for (int row = 0; row < 4; ++row) {
        for (int column = 0; column < 8; ++column) {
            const float x0 = column / 8.0f, y0 = row / 4.0f;
            areas.push_back(Qir::test::MakeCaptureArea(x0, y0, x0 + 0.125f, y0 + 0.25f, -1.0f + column * 0.25f,
                                                       -0.75f + column * 0.25f));
        }
    }
    return Core::Config::CaptureOption(
        "Grid", 1u, 1u,
        Core::Config::List<Core::Config::QirArea>(areas, Core::Config::NoValidation<std::vector<Core::Config::QirArea>>()));
}

void BM_GraphicsPass32Areas(benchmark::State& state) {
    corvane::test::AppLogCapture log;
    Qir::test::LightApiRig rig;
    auto& core = rig.configuration->core;
    Qir::test::ReplaceCaptureOptions(core, {GridOption()});
    core.GetAppMode().SetDefault("Video");
    core.GetAppMode().GetVideo().SetCaptureOption("Grid");
    core.GetAppMode().GetVideo().SetBackgroundLighting(state.range(0) != 0);
    core.SetSyncDelay(6);
    auto synchronizer = GraphicsLightSynchronizer::Create(rig.core);
    if (synchronizer->GetAreaCount() != 32) {
        state.SkipWithError("the grid option was not chosen");
        return;
    }
    // Colourful targets: analyse one frame while running, then drive the passes by hand.
    auto buffer = corvane::test::SolidBuffer(256, 144, corvane::test::Bgra(200, 40, 10));
    corvane::test::FillRect(*buffer, 0, 0, 128, 72, corvane::test::Bgra(5, 6, 9));
    corvane::test::FillRect(*buffer, 128, 72, 256, 144, corvane::test::Bgra(20, 90, 220));
    Util::Display display;
    display.bounds = {0, 0, 256, 144};
    display.identifier = L"0-0-0";
    const ScreenCapture::FrameSet frames{{display, corvane::test::BitmapOf(buffer)}};
    synchronizer->Start();
    synchronizer->OnCaptureData(frames);
    synchronizer->Stop();

    for (int i = 0; i < 100; ++i) {
        synchronizer->RunInterpolationPass(60.0f);  // warm-up
    }
    capturebench::Percentiles percentiles(1 << 20);
    const auto allocationsBefore = corvane::bench::AllocationCount();
    std::uint64_t passes = 0;
    for (auto _ : state) {
        percentiles.Time([&] { synchronizer->RunInterpolationPass(60.0f); });
        ++passes;
    }
    state.counters["allocs_per_pass"] =
        static_cast<double>(corvane::bench::AllocationCount() - allocationsBefore) / static_cast<double>(passes);
    // The share of the SDK's own render call (idle stream) in those allocations.
    const auto stream = rig.api->GetStream();
    const auto renderBefore = corvane::bench::AllocationCount();
    const auto renderStart = std::chrono::steady_clock::now();
    for (int i = 0; i < 1000; ++i) {
        stream->RenderSingleFrame();
    }
    state.counters["sdk_render_us"] =
        std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - renderStart).count() / 1000.0;
    state.counters["sdk_render_allocs"] = static_cast<double>(corvane::bench::AllocationCount() - renderBefore) / 1000.0;
    percentiles.Report(state);
}
BENCHMARK(BM_GraphicsPass32Areas)->Arg(0)->Arg(1)->ArgName("background")->Unit(benchmark::kMicrosecond);

// The synchroniser, the real X11 capturer on an Xvfb screen and the light API streaming to the
// simulator over DTLS.
struct StreamingSetup {
    explicit StreamingSetup(int syncDelay) {
        ok = server.start({640, 360, 24, {}});
        if (!ok) {
            return;
        }
        setenv("DISPLAY", server.name().c_str(), 1);
        pattern = std::make_unique<corvane::test::XTestPattern>(server.name());
        support::set_additional_bridge_ca_certificates(
            corvane::test::PemBlocks(corvane::test::ReadFile(corvane::test::PkiDir() + "/roots.pem")));
        ok = pattern->ok() && sim.started() && sim.warm_up_https();
        if (!ok) {
            return;
        }
        Paint(0xFF0000, 0x0000FF);
        rig = std::make_unique<Qir::test::SyncRig>();
        rig->configuration->core.SetSyncDelay(static_cast<unsigned>(syncDelay));
        ok = rig->PairWith(sim) && rig->ConnectAndActivate();
        if (!ok) {
            return;
        }
        capturer = rig->Access()->GetScreenCapturer();
        std::vector<Util::Display> displays;
        Util::GetDisplays(displays);
        capturer->SetDisplays(displays);
        synchronizer = GraphicsLightSynchronizer::Create(rig->Access());
        capturer->Start(16, {}, [](ScreenCapture::CaptureError) {});
        synchronizer->Start();
        pumping = true;
        pump = std::thread([this] {
            while (pumping) {
                capturer->Capture({});
                std::this_thread::sleep_for(std::chrono::milliseconds(16));
            }
        });
    }
    ~StreamingSetup() {
        pumping = false;
        if (pump.joinable()) {
            pump.join();
        }
        if (synchronizer) {
            synchronizer->Stop();
        }
        if (capturer) {
            capturer->Stop();
        }
    }

    void Paint(std::uint32_t left, std::uint32_t right) {
        pattern->paint({{0, 0, 320, 360, left}, {320, 0, 320, 360, right}});
    }

    // The left lamp's red in the last stream message; -1 before any.
    int LastLeftRed() {
        const auto frames = support::JSONNode::parse(sim.control("GET", "/control/frames?last=1").body);
        if (frames.size() == 0) {
            return -1;
        }
        for (const auto& channel : frames.at(0).get("channels")) {
            if (channel.get("id").as_int() == 0) {
                return static_cast<int>(channel.get("r").as_int());
            }
        }
        return -1;
    }

    bool ok = false;
    corvane::test::XvfbDisplay server;
    std::unique_ptr<corvane::test::XTestPattern> pattern;
    BridgeSimProcess sim{corvane::test::bridge_sim_binary(), corvane::test::PkiDir(),
                         {"--fixture", corvane::test::bridge_sim_fixture("one-area.json")},
                         BridgeSimProcess::Dtls::on};
    std::unique_ptr<Qir::test::SyncRig> rig;
    std::shared_ptr<ScreenCapture::IMultiScreenCapturer> capturer;
    std::shared_ptr<GraphicsLightSynchronizer> synchronizer;
    std::atomic<bool> pumping{false};
    std::thread pump;
};

int CountLogLines(const std::string& text) {
    std::ifstream file(Util::GetAppDataFolder() + "/log.txt");
    int count = 0;
    for (std::string line; std::getline(file, line);) {
        count += line.find(text) != std::string::npos ? 1 : 0;
    }
    return count;
}

// 60 renders a second for 10 s, each a real DTLS stream message, and no overrun warning.
void BM_GraphicsLoopHolds60FpsFor10s(benchmark::State& state) {
    corvane::test::AppLogCapture log;
    StreamingSetup setup(0);
    if (!setup.ok) {
        state.SkipWithError("no Xvfb screen or simulator session");
        return;
    }
    for (auto _ : state) {
        setup.sim.control("DELETE", "/control/frames");
        const auto start = std::chrono::steady_clock::now();
        std::this_thread::sleep_for(std::chrono::seconds(10));
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.counters["renders_per_s"] = static_cast<double>(corvane::test::FramesReceived(setup.sim)) / seconds;
    }
    state.counters["overrun_lines"] = CountLogLines("graphics interpolation loop is taking more than");
    state.counters["overruns_since_warning"] = setup.synchronizer->GetOverrunCount();
    state.counters["analysis_fps"] = setup.synchronizer->GetAverageFps();
}
BENCHMARK(BM_GraphicsLoopHolds60FpsFor10s)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

// From the moment the X server has drawn a change to the first stream message whose colour moved.
void BM_ScreenChangeToStreamMessage(benchmark::State& state) {
    StreamingSetup setup(static_cast<int>(state.range(0)));
    if (!setup.ok) {
        state.SkipWithError("no Xvfb screen or simulator session");
        return;
    }
    // Let the lamps settle on the first picture.
    const auto settle = [&](int expectHigh) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < end) {
            const int red = setup.LastLeftRed();
            if (expectHigh ? red > 65000 : (red >= 0 && red < 500)) {
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    };
    if (!settle(1)) {
        state.SkipWithError("the lamps never showed the first picture");
        return;
    }
    std::vector<double> samples;
    bool red = true;
    for (auto _ : state) {
        const int before = setup.LastLeftRed();
        red = !red;
        const auto start = std::chrono::steady_clock::now();
        setup.Paint(red ? 0xFF0000 : 0x00FF00, 0x0000FF);
        int now = before;
        while (std::abs(now - before) < 1000) {
            now = setup.LastLeftRed();
        }
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(ms / 1000.0);
        samples.push_back(ms);
        state.PauseTiming();
        settle(red ? 1 : 0);
        state.ResumeTiming();
    }
    std::sort(samples.begin(), samples.end());
    state.counters["p50_ms"] = samples[samples.size() / 2];
    state.counters["max_ms"] = samples.back();
    // Two loop periods at 60 passes a second plus the delay in sixtieths of a second.
    state.counters["target_ms"] = 2000.0 / 60.0 + state.range(0) * 1000.0 / 60.0;
}
BENCHMARK(BM_ScreenChangeToStreamMessage)
    ->Arg(0)
    ->Arg(6)
    ->ArgName("sync_delay")
    ->Iterations(20)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
