#include "bench/common/AllocationCounter.h"
#include "Percentiles.h"

#include "Source/Graphics/BitmapAnalyser.h"
#include "Source/Graphics/BlackBarDetector.h"
#include "Source/Graphics/IBitmap.h"
#include "Source/Graphics/MultiBitmapAnalyzer.h"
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

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <memory>
#include <sstream>
#include <thread>
#include <tuple>

namespace {

// Fills the root window with blocks of `block` pixels, each in the next colour.
void PaintBlocks(const std::string& displayName, int width, int height, int block,
                 const std::function<std::uint32_t()>& nextColour)
{
    xcb_connection_t* connection = xcb_connect(displayName.c_str(), nullptr);
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    const std::uint32_t gc = xcb_generate_id(connection);
    xcb_create_gc(connection, gc, screen->root, 0, nullptr);
    for (int y = 0; y < height; y += block) {
        for (int x = 0; x < width; x += block) {
            const std::uint32_t colour = nextColour();
            xcb_change_gc(connection, gc, XCB_GC_FOREGROUND, &colour);
            const xcb_rectangle_t rect{static_cast<std::int16_t>(x), static_cast<std::int16_t>(y),
                                       static_cast<std::uint16_t>(block), static_cast<std::uint16_t>(block)};
            xcb_poly_fill_rectangle(connection, screen->root, gc, 1, &rect);
        }
    }
    std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
    xcb_disconnect(connection);
}

// A screen full of fine detail, so that nothing about the picture makes the grab cheaper.
void PaintNoise(const std::string& displayName, int width, int height)
{
    std::uint32_t state = 1;
    PaintBlocks(displayName, width, height, 8, [&state] {
        state = state * 1664525u + 1013904223u;
        return state >> 8;
    });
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

// Waits (at most 5 s) until the method's grab thread has finished `count` more frames.
bool AwaitGrabs(ScreenCapture::X11CaptureMethod& method, std::uint64_t count)
{
    const auto target = method.FramesGrabbed() + count;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (method.FramesGrabbed() < target) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return true;
}

// One frame of the grab thread: MIT-SHM grab of the monitor, downsized to at most 1024 on the
// larger side by the CPU or by the X server; then the capturing thread takes it. grab_ms is the
// grab thread's time per frame (the time the capturing thread spent per capture when it grabbed
// itself), take_* the capturing thread's time now. Under Xvfb the server's work is CPU time of
// the Xvfb process, reported beside.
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
    method.Start();
    int error = 0;
    method.Capture(error, {}, downsize);
    if (!AwaitGrabs(method, 5)) {
        state.SkipWithError("no frames");
        return;
    }
    capturebench::Percentiles takes(1 << 14);
    const auto allocationsBefore = corvane::bench::AllocationCount();
    const double serverCpuBefore = ProcessCpuMilliseconds(server.display.processId());
    const double processCpuBefore = ProcessCpuMilliseconds(getpid());
    const auto framesBefore = method.FramesGrabbed();
    const auto grabTimeBefore = method.TimeGrabbing();
    for (auto _ : state) {
        if (!AwaitGrabs(method, 1)) {
            state.SkipWithError("the grabs stopped");
            break;
        }
        takes.Time([&] { benchmark::DoNotOptimize(method.Capture(error, {}, downsize)); });
    }
    const double frames = static_cast<double>(method.FramesGrabbed() - framesBefore);
    const double grabMs =
        std::chrono::duration<double, std::milli>(method.TimeGrabbing() - grabTimeBefore).count() / frames;
    method.Stop();
    if (error != 0) {
        state.SkipWithError("capture failed");
    }
    state.counters["allocs_per_frame"] =
        static_cast<double>(corvane::bench::AllocationCount() - allocationsBefore) / frames;
    state.counters["grab_ms"] = grabMs;
    state.counters["process_cpu_ms"] = (ProcessCpuMilliseconds(getpid()) - processCpuBefore) / frames;
    state.counters["xvfb_cpu_ms"] = (ProcessCpuMilliseconds(server.display.processId()) - serverCpuBefore) / frames;
    takes.Report(state);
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

// A whole capture pass of the multi-display capturer over two monitors, sinks included, on the
// calling thread: it takes the grab threads' newest frames, and the frame set is refilled in
// place, so a pass allocates nothing.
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
    // The grab threads deliver their first frames a moment after the start.
    for (int warmUp = 0; warmUp < 50 && sink->displays < 5 * displays.size(); ++warmUp) {
        capturer->Capture({});
        std::this_thread::sleep_for(std::chrono::milliseconds(16));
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

namespace {

// A screen of `count` RandR monitors of 2560 x 1440, two side by side per row, painted with noise.
struct MonitorWall {
    corvane::test::XvfbDisplay display;
    bool ok = false;
    std::vector<Util::Display> displays;
};

MonitorWall& MonitorWallOf(int count)
{
    static std::map<int, std::unique_ptr<MonitorWall>> walls;
    auto& wall = walls[count];
    if (wall) {
        return *wall;
    }
    wall = std::make_unique<MonitorWall>();
    const int columns = std::min(count, 2);
    const int rows = (count + 1) / 2;
    std::vector<corvane::test::XvfbDisplay::Monitor> monitors;
    for (int i = 0; i < count; ++i) {
        monitors.push_back({"M" + std::to_string(i), (i % 2) * 2560, (i / 2) * 1440, 2560, 1440});
    }
    wall->ok = wall->display.start({2560 * columns, 1440 * rows, 24, {}}) && wall->display.setMonitors(monitors);
    if (wall->ok) {
        PaintNoise(wall->display.name(), 2560 * columns, 1440 * rows);
        setenv("DISPLAY", wall->display.name().c_str(), 1);
        Util::GetDisplays(wall->displays);
        wall->ok = wall->displays.size() == static_cast<std::size_t>(count);
    }
    return *wall;
}

// The analysis the light synchroniser runs on every frame set: 14 areas over all displays, black
// bars detected.
class AnalysingSink : public ScreenCapture::IMultiScreenCaptureSink {
public:
    AnalysingSink()
        : analyzer_(Graphics::MultiBitmapAnalyzer::Create(
              [] {
                  Graphics::BitmapAnalyserSettings settings;
                  settings.blackBars = Graphics::BlackBarDetectorOptions{};
                  return Graphics::BitmapAnalyser::Create(settings);
              },
              nullptr))
    {
        for (int i = 0; i < 14; ++i) {
            areas_.emplace_back(Graphics::AreaRect{i / 14.0f, 0, (i + 1) / 14.0f, 1});
        }
    }
    void OnCaptureData(const ScreenCapture::FrameSet& frames) override
    {
        analyzer_->Analyze(frames, areas_, {true, false});
        sets += 1;
    }
    std::atomic<std::uint64_t> sets{0};

private:
    std::shared_ptr<Graphics::MultiBitmapAnalyzer> analyzer_;
    std::vector<Graphics::AnalyzedArea> areas_;
};

// The program's capture road over some monitors of a wall: one X11 capture method (and grab
// thread) per display under a multi-display capturer; its passes run on the capturer's own thread
// (as in the program) or on the caller's.
struct CaptureRoad {
    std::vector<std::shared_ptr<ScreenCapture::X11CaptureMethod>> methods;
    std::shared_ptr<ScreenCapture::MultiScreenCapturer> capturer;

    bool Start(const MonitorWall& wall, std::size_t displays, bool passesOnOwnThread,
               const std::shared_ptr<ScreenCapture::IMultiScreenCaptureSink>& sink)
    {
        ScreenCapture::CapturerEnvironment environment;
        const std::string name = wall.display.name();
        environment.createMethod = [this, name] {
            methods.push_back(std::make_shared<ScreenCapture::X11CaptureMethod>(nullptr, name));
            return methods.back();
        };
        environment.passesOnOwnThread = passesOnOwnThread;
        capturer = ScreenCapture::MultiScreenCapturer::Create(environment);
        capturer->AddSink(sink);
        const std::vector<Util::Display> chosen(wall.displays.begin(), wall.displays.begin() + displays);
        if (capturer->SetDisplays(chosen) != ScreenCapture::None) {
            return false;
        }
        capturer->Start(16, {}, {});
        for (auto& method : methods) {
            if (!AwaitGrabs(*method, 3)) {
                return false;
            }
        }
        return true;
    }
    std::uint64_t Frames() const
    {
        std::uint64_t frames = 0;
        for (const auto& method : methods) {
            frames += method->FramesGrabbed();
        }
        return frames;
    }
    double GrabMilliseconds() const
    {
        double total = 0;
        for (const auto& method : methods) {
            total += std::chrono::duration<double, std::milli>(method->TimeGrabbing()).count();
        }
        return total;
    }
};

// The GUI thread's share of the capture at 1, 2 and 4 monitors of 2560 x 1440. A 60 Hz tick on
// this thread makes every pass itself (the program's GUI thread does not even do that: its passes
// run on the capturer's own thread), so take_* bound what a tick spends. The same run's reference
// is the grab threads' time per frame and display: what the tick paid per display while it
// grabbed itself.
void BM_GuiThreadCaptureTime(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    MonitorWall& wall = MonitorWallOf(count);
    if (!wall.ok) {
        state.SkipWithError("Xvfb with the monitors did not start");
        return;
    }
    auto sink = std::make_shared<CountingSink>();
    CaptureRoad road;
    if (!road.Start(wall, static_cast<std::size_t>(count), false, sink)) {
        state.SkipWithError("no frames from the grab threads");
        return;
    }
    capturebench::Percentiles takes(1 << 12);
    const double cpuBefore = ThreadCpuMilliseconds();
    const auto framesBefore = road.Frames();
    const double grabBefore = road.GrabMilliseconds();
    const std::size_t displaysBefore = sink->displays;
    const auto started = std::chrono::steady_clock::now();
    auto next = started;
    std::int64_t ticks = 0;
    for (auto _ : state) {
        next += std::chrono::microseconds(16667);
        std::this_thread::sleep_until(next);
        takes.Time([&] { road.capturer->Capture({}); });
        ++ticks;
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    const double guiMs = (ThreadCpuMilliseconds() - cpuBefore) / static_cast<double>(ticks);
    const double frames = static_cast<double>(road.Frames() - framesBefore);
    const double grabMsPerDisplay = (road.GrabMilliseconds() - grabBefore) / frames;
    road.capturer->Stop();
    takes.Report(state);
    state.counters["gui_cpu_ms_per_tick"] = guiMs;
    state.counters["ref_grab_ms_per_display"] = grabMsPerDisplay;
    state.counters["ref_sync_ms_per_tick"] = grabMsPerDisplay * count;
    state.counters["ratio_gui_to_sync"] = guiMs / (grabMsPerDisplay * count);
    state.counters["grab_fps_per_display"] = frames / seconds / count;
    state.counters["frames_per_tick"] = static_cast<double>(sink->displays - displaysBefore) / ticks / count;
}
BENCHMARK(BM_GuiThreadCaptureTime)->ArgName("displays")->Arg(1)->Arg(2)->Arg(4)->Iterations(300)->Unit(benchmark::kMillisecond);

// Wake-up intervals of a 60 Hz loop on this thread, as a window's frame loop sees them.
std::vector<double> TickIntervals(int ticks)
{
    std::vector<double> intervals;
    intervals.reserve(static_cast<std::size_t>(ticks));
    auto next = std::chrono::steady_clock::now();
    auto previous = next;
    for (int i = 0; i < ticks; ++i) {
        next += std::chrono::microseconds(16667);
        std::this_thread::sleep_until(next);
        const auto now = std::chrono::steady_clock::now();
        intervals.push_back(std::chrono::duration<double, std::milli>(now - previous).count());
        previous = now;
    }
    return intervals;
}

double Quantile(const std::vector<double>& sorted, double q)
{
    return sorted[std::min(sorted.size() - 1, static_cast<std::size_t>(q * static_cast<double>(sorted.size())))];
}

// A window's frame interval while the program's capture road (grab threads, passes with the
// analysis on the capturer's thread) runs over 1 and then 2 monitors of 2560 x 1440, against the
// same loop with nothing captured, all in this run. The three take turns in rounds, so that a
// change of the machine's load falls on all of them alike; the X server's CPU share is reported
// beside (under Xvfb it scales the frames on the CPU, a GPU does it elsewhere).
void BM_FrameIntervalOneVsTwoDisplays(benchmark::State& state)
{
    MonitorWall& wall = MonitorWallOf(2);
    if (!wall.ok) {
        state.SkipWithError("Xvfb with the monitors did not start");
        return;
    }
    constexpr int kRounds = 4;
    constexpr int kTicks = 240;
    for (auto _ : state) {
        std::vector<double> intervals[3];  // idle, one display, two displays
        double serverCpuShare[3] = {0, 0, 0};
        std::uint64_t sets[3] = {0, 0, 0};
        for (int round = 0; round < kRounds; ++round) {
            for (std::size_t displays = 0; displays < 3; ++displays) {
                auto sink = std::make_shared<AnalysingSink>();
                CaptureRoad road;
                if (displays > 0 && !road.Start(wall, displays, true, sink)) {
                    state.SkipWithError("no frames from the grab threads");
                    return;
                }
                const double serverBefore = ProcessCpuMilliseconds(wall.display.processId());
                const auto ticks = TickIntervals(kTicks);
                serverCpuShare[displays] += (ProcessCpuMilliseconds(wall.display.processId()) - serverBefore) /
                                            (kTicks * 16.667) / kRounds;
                intervals[displays].insert(intervals[displays].end(), ticks.begin(), ticks.end());
                if (road.capturer) {
                    road.capturer->Stop();
                }
                sets[displays] += sink->sets.load();
            }
        }
        const char* names[3] = {"idle", "one", "two"};
        for (std::size_t i = 0; i < 3; ++i) {
            std::sort(intervals[i].begin(), intervals[i].end());
            const std::string name = names[i];
            state.counters[name + "_p50_ms"] = Quantile(intervals[i], 0.5);
            state.counters[name + "_p99_ms"] = Quantile(intervals[i], 0.99);
            state.counters[name + "_max_ms"] = intervals[i].back();
            state.counters[name + "_xvfb_cpu"] = serverCpuShare[i];
            state.counters[name + "_sets_per_s"] = static_cast<double>(sets[i]) / (kRounds * kTicks * 0.016667);
        }
        state.counters["ratio_two_to_one_p99"] = Quantile(intervals[2], 0.99) / Quantile(intervals[1], 0.99);
        state.counters["ratio_two_to_idle_p99"] = Quantile(intervals[2], 0.99) / Quantile(intervals[0], 0.99);
    }
}
BENCHMARK(BM_FrameIntervalOneVsTwoDisplays)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

namespace {

// Remembers when each analysis pass ran and when the middle of the first display first showed
// the colour the benchmark waits for.
class ChangeWatchingSink : public ScreenCapture::IMultiScreenCaptureSink {
public:
    void OnCaptureData(const ScreenCapture::FrameSet& frames) override
    {
        const auto now = std::chrono::steady_clock::now();
        const auto& bitmap = std::get<1>(frames.front());
        std::uint32_t colour = 0;
        if (bitmap->Lock()) {
            std::uint32_t stride;
            int width, height, bytes;
            Graphics::PixelFormat format;
            const std::uint8_t* pixels = bitmap->GetPixels(stride, width, height, format, bytes);
            const std::uint8_t* middle = pixels + static_cast<std::size_t>(height / 2) * stride + (width / 2) * 4;
            colour = (middle[2] << 16) | (middle[1] << 8) | middle[0];
            bitmap->Unlock();
        }
        std::lock_guard<std::mutex> lock(mutex);
        passes.push_back(now);
        if (colour == awaited && !seen) {
            seen = now;
        }
    }
    bool Seen()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return seen.has_value();
    }
    void Await(std::uint32_t colour)
    {
        std::lock_guard<std::mutex> lock(mutex);
        awaited = colour;
        seen.reset();
    }

    std::mutex mutex;
    std::vector<std::chrono::steady_clock::time_point> passes;
    std::uint32_t awaited = 0;
    std::optional<std::chrono::steady_clock::time_point> seen;
};

// Screen change to the first analysis pass that sees it, with one 2560 x 1440 monitor synced as
// in the program (grab thread, passes on the capturer's own 60 Hz thread). The same run's
// references: the floor of that loop (the time from each change to the very next pass, whatever
// frame it had), and that floor plus the grab time, which a pass that grabbed for itself waited.
void BM_ScreenChangeToAnalysedFrame(benchmark::State& state)
{
    MonitorWall& wall = MonitorWallOf(1);
    if (!wall.ok) {
        state.SkipWithError("Xvfb with the monitors did not start");
        return;
    }
    auto sink = std::make_shared<ChangeWatchingSink>();
    CaptureRoad road;
    if (!road.Start(wall, 1, true, sink)) {
        state.SkipWithError("no frames from the grab threads");
        return;
    }
    std::vector<double> latencies, floors;
    std::uint32_t seed = 5;
    int change = 0;
    for (auto _ : state) {
        const std::uint32_t colour = change++ % 2 == 0 ? 0xFF0000 : 0x0000FF;
        sink->Await(colour);
        PaintBlocks(wall.display.name(), 2560, 1440, 2560, [colour] { return colour; });
        const auto painted = std::chrono::steady_clock::now();
        // The next change comes at a time unrelated to the loops, once this one was seen (within 1 s).
        seed = seed * 1664525u + 1013904223u;
        const auto nextChange = painted + std::chrono::milliseconds(80 + (seed >> 8) % 40);
        for (int wait = 0; wait < 100 && !sink->Seen(); ++wait) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        std::this_thread::sleep_until(nextChange);
        std::lock_guard<std::mutex> lock(sink->mutex);
        const auto next = std::upper_bound(sink->passes.begin(), sink->passes.end(), painted);
        if (!sink->seen || next == sink->passes.end()) {
            state.SkipWithError("the change was not seen");
            break;
        }
        latencies.push_back(std::chrono::duration<double, std::milli>(*sink->seen - painted).count());
        floors.push_back(std::chrono::duration<double, std::milli>(*next - painted).count());
    }
    const double grabMs = road.GrabMilliseconds() / static_cast<double>(road.Frames());
    road.capturer->Stop();
    if (latencies.empty()) {
        return;
    }
    std::sort(latencies.begin(), latencies.end());
    std::sort(floors.begin(), floors.end());
    state.counters["p50_ms"] = Quantile(latencies, 0.5);
    state.counters["p95_ms"] = Quantile(latencies, 0.95);
    state.counters["max_ms"] = latencies.back();
    state.counters["floor_p50_ms"] = Quantile(floors, 0.5);
    state.counters["floor_p95_ms"] = Quantile(floors, 0.95);
    state.counters["ratio_p95_to_floor_p95"] = Quantile(latencies, 0.95) / Quantile(floors, 0.95);
    // A pass that grabbed for itself (the synchronous grab) saw the change one grab after the floor.
    state.counters["grab_ms"] = grabMs;
    state.counters["ratio_p95_to_floor_p95_plus_grab"] = Quantile(latencies, 0.95) / (Quantile(floors, 0.95) + grabMs);
}
BENCHMARK(BM_ScreenChangeToAnalysedFrame)->Iterations(150)->Unit(benchmark::kMillisecond);

}  // namespace
