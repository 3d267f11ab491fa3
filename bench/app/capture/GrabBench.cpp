#include "bench/common/AllocationCounter.h"
#include "Percentiles.h"

#include "Source/Graphics/IBitmap.h"
#include "Source/Platform/Displays.h"
#include "Source/ScreenCapture/IMultiScreenCaptureSink.h"
#include "Source/ScreenCapture/MultiScreenCapturer.h"
#include "Source/ScreenCapture/ScreenCaptureMethodFactory.h"
#include "Source/ScreenCapture/X11CaptureMethod.h"
#include "tests/common/display/XvfbDisplay.h"

#include <benchmark/benchmark.h>
#include "Source/ScreenCapture/FrameDownsizer.h"

#include <xcb/xcb.h>

#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <tuple>

namespace {

// A screen full of fine detail, so that nothing about the picture makes the grab cheaper.
void PaintNoise(const std::string& displayName, int width, int height)
{
    xcb_connection_t* connection = xcb_connect(displayName.c_str(), nullptr);
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    const std::uint32_t gc = xcb_generate_id(connection);
    xcb_create_gc(connection, gc, screen->root, 0, nullptr);
    std::uint32_t state = 1;
    for (int y = 0; y < height; y += 8) {
        for (int x = 0; x < width; x += 8) {
            state = state * 1664525u + 1013904223u;
            const std::uint32_t colour = state >> 8;
            xcb_change_gc(connection, gc, XCB_GC_FOREGROUND, &colour);
            const xcb_rectangle_t rect{static_cast<std::int16_t>(x), static_cast<std::int16_t>(y), 8, 8};
            xcb_poly_fill_rectangle(connection, screen->root, gc, 1, &rect);
        }
    }
    std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
    xcb_disconnect(connection);
}

struct Server {
    corvane::test::XvfbDisplay display;
    bool ok = false;
};

// How a capture gets its frame: full size, shrunk on the CPU (the server offers no RENDER, as
// when it cannot scale), or scaled by the server.
enum Scaling { kFullSize = 0, kCpu = 1, kServer = 2 };

Server& ServerOf(int width, int height, bool withRender = true)
{
    static std::map<std::tuple<int, int, bool>, std::unique_ptr<Server>> servers;
    auto& server = servers[{width, height, withRender}];
    if (!server) {
        server = std::make_unique<Server>();
        std::vector<std::string> arguments;
        if (!withRender) {
            arguments = {"-extension", "RENDER"};
        }
        server->ok = server->display.start({width, height, 24, arguments});
        if (server->ok) {
            PaintNoise(server->display.name(), width, height);
        }
    }
    return *server;
}

// CPU time a process has used so far (user and system), in milliseconds.
double ProcessCpuMilliseconds(pid_t pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(stat, line);
    // Fields after the command name (which may hold spaces): state is field 3, utime 14, stime 15.
    std::istringstream fields(line.substr(line.rfind(')') + 2));
    std::string field;
    double ticks = 0;
    for (int index = 3; index <= 15 && fields >> field; ++index) {
        if (index >= 14) {
            ticks += std::stod(field);
        }
    }
    return ticks * 1000.0 / static_cast<double>(sysconf(_SC_CLK_TCK));
}

double ThreadCpuMilliseconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

// One capture as the capture timer runs it: MIT-SHM grab of the monitor, downsized to at most
// 1024 on the larger side by the CPU or by the X server. Under Xvfb the server's work is CPU
// time of the Xvfb process, reported beside the capturing thread's.
void BM_X11GrabAndDownsize(benchmark::State& state)
{
    const int width = static_cast<int>(state.range(0));
    const int height = static_cast<int>(state.range(1));
    const auto scaling = static_cast<Scaling>(state.range(2));
    const bool downsize = scaling != kFullSize;
    Server& server = ServerOf(width, height, scaling != kCpu);
    if (!server.ok) {
        state.SkipWithError("Xvfb did not start");
        return;
    }
    ScreenCapture::X11CaptureMethod method(nullptr, server.display.name());
    method.SetDisplay(Util::Display{});
    int error = 0;
    for (int warmUp = 0; warmUp < 5; ++warmUp) {
        method.Capture(error, {}, downsize);
    }
    capturebench::Percentiles times(1 << 14);
    const auto allocationsBefore = corvane::bench::AllocationCount();
    const double serverCpuBefore = ProcessCpuMilliseconds(server.display.processId());
    const double clientCpuBefore = ThreadCpuMilliseconds();
    std::int64_t frames = 0;
    for (auto _ : state) {
        times.Time([&] { benchmark::DoNotOptimize(method.Capture(error, {}, downsize)); });
        ++frames;
    }
    if (error != 0) {
        state.SkipWithError("capture failed");
    }
    const auto perFrame = [frames](double total) { return total / static_cast<double>(frames); };
    state.counters["allocs_per_frame"] =
        perFrame(static_cast<double>(corvane::bench::AllocationCount() - allocationsBefore));
    state.counters["client_cpu_ms"] = perFrame(ThreadCpuMilliseconds() - clientCpuBefore);
    state.counters["xvfb_cpu_ms"] =
        perFrame(ProcessCpuMilliseconds(server.display.processId()) - serverCpuBefore);
    times.Report(state);
}
BENCHMARK(BM_X11GrabAndDownsize)
    ->ArgNames({"w", "h", "scaling"})
    ->Args({1280, 720, kCpu})
    ->Args({1920, 1080, kCpu})
    ->Args({2560, 1440, kCpu})
    ->Args({3840, 2160, kCpu})
    ->Args({1920, 1080, kServer})
    ->Args({2560, 1440, kServer})
    ->Args({3840, 2160, kServer})
    ->Args({2560, 1440, kFullSize})
    ->Args({3840, 2160, kFullSize})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(600);

// The same screen grabbed by the X tools, as a reference: `xwd -root` (a new process, a plain
// GetImage through the socket and the file written to /dev/null).
void BM_XwdRootReference(benchmark::State& state)
{
    const int width = static_cast<int>(state.range(0));
    const int height = static_cast<int>(state.range(1));
    Server& server = ServerOf(width, height);
    if (!server.ok) {
        state.SkipWithError("Xvfb did not start");
        return;
    }
    capturebench::Percentiles times(1 << 10);
    for (auto _ : state) {
        int code = 0;
        times.Time([&] { code = server.display.run({"sh", "-c", "xwd -root -silent > /dev/null"}); });
        if (code != 0) {
            state.SkipWithError("xwd is not available (Debian package x11-apps)");
            return;
        }
    }
    times.Report(state);
}
BENCHMARK(BM_XwdRootReference)->Args({2560, 1440})->Args({3840, 2160})->Unit(benchmark::kMillisecond)->Iterations(30);

}  // namespace

namespace {

// The CPU downsizing alone, from an ordinary buffer.
void BM_Downsize(benchmark::State& state)
{
    const int width = static_cast<int>(state.range(0));
    const int height = static_cast<int>(state.range(1));
    std::vector<std::uint32_t> source(static_cast<std::size_t>(width) * height);
    std::uint32_t seed = 7;
    for (auto& pixel : source) {
        seed = seed * 1664525u + 1013904223u;
        pixel = seed >> 8;
    }
    ScreenCapture::FrameDownsizer downsizer;
    int targetWidth, targetHeight;
    ScreenCapture::FrameDownsizer::TargetSize(width, height, targetWidth, targetHeight);
    capturebench::Percentiles times(1 << 14);
    for (auto _ : state) {
        times.Time([&] {
            benchmark::DoNotOptimize(downsizer.Downsize(reinterpret_cast<const std::uint8_t*>(source.data()), width,
                                                        height, width * 4, targetWidth, targetHeight));
        });
    }
    times.Report(state);
}
BENCHMARK(BM_Downsize)->Args({1920, 1080})->Args({2560, 1440})->Args({3840, 2160})->Unit(benchmark::kMillisecond)->MinTime(1.0);

}  // namespace

namespace {

class CountingSink : public ScreenCapture::IMultiScreenCaptureSink {
public:
    void OnCaptureData(const ScreenCapture::FrameSet& frames) override { displays += frames.size(); }
    std::size_t displays = 0;
};

// A whole capture pass of the multi-display capturer over two monitors, sinks included: the
// frame set is refilled in place, so a pass allocates nothing.
void BM_CapturePassTwoDisplays(benchmark::State& state)
{
    static corvane::test::XvfbDisplay server;
    static bool ok = server.start({2560, 1440, 24, {}}) &&
                     server.setMonitors({{"LEFT", 0, 0, 1280, 1440}, {"RIGHT", 1280, 0, 1280, 1440}});
    if (!ok) {
        state.SkipWithError("Xvfb did not start");
        return;
    }
    setenv("DISPLAY", server.name().c_str(), 1);
    std::vector<Util::Display> displays;
    Util::GetDisplays(displays);
    ScreenCapture::CapturerEnvironment environment;
    const std::string name = server.name();
    environment.createMethod = [name] { return ScreenCapture::CreateScreenCaptureMethod(nullptr, 0, name); };
    auto capturer = ScreenCapture::MultiScreenCapturer::Create(environment);
    auto sink = std::make_shared<CountingSink>();
    capturer->AddSink(sink);
    capturer->SetDisplays(displays);
    capturer->Start(16, {}, {});
    for (int warmUp = 0; warmUp < 5; ++warmUp) {
        capturer->Capture({});
    }
    capturebench::Percentiles times(1 << 14);
    const auto allocationsBefore = corvane::bench::AllocationCount();
    std::int64_t passes = 0;
    for (auto _ : state) {
        times.Time([&] { capturer->Capture({}); });
        ++passes;
    }
    state.counters["allocs_per_pass"] =
        static_cast<double>(corvane::bench::AllocationCount() - allocationsBefore) / static_cast<double>(passes);
    state.counters["displays"] = static_cast<double>(displays.size());
    times.Report(state);
    capturer->Stop();
}
BENCHMARK(BM_CapturePassTwoDisplays)->Unit(benchmark::kMillisecond)->Iterations(300);

}  // namespace
