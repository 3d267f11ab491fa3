// What the Wayland road costs beside what the X11 road costs, in one run. The real program syncs
// Video mode with the bridge simulator in turns on the two desktops of the tests, both one display
// of 1920x1080 whose picture flips between red and blue about every half second:
//  - X11: Xvfb, the program grabs the screen (the server scales it);
//  - Wayland: the headless sway desktop, the program reads the portal's screen cast through
//    PipeWire. Between the flips the picture also changes on every frame the compositor shows (a
//    strip along its bottom edge), so the portal has a frame to send for each, as while a video
//    plays: the costliest case for the cast.
// Rounds alternate X11 and Wayland, so that a change of the machine's load over the run falls on
// both. Figures per road, all read from outside the program: the frames the capture source
// delivered a second (Wayland: the frames the portal copied, from its log, and those it skipped for
// want of a free buffer), the CPU of the program's PipeWire thread ("PWCaptureLoop", from /proc)
// per delivered frame, the program's CPU, and the time from a flip to the first stream message
// that moves towards the new picture (p50/p95, from the simulator's trace and the picture's flips).
//
// Run: build/bin/video_bench --gtest_filter='WaylandCostBench.*'. CORVANE_WAYLAND_BENCH_ROUNDS sets
// the rounds (default 3), CORVANE_VIDEO_BENCH_SECONDS the measured seconds of each road in a round
// (default 20), CORVANE_VIDEO_BENCH_LEVEL the screen analysis's performance level.

#include "ProcessStats.h"
#include "VideoRoadFigures.h"
#include "WaylandVideoBenchSession.h"
#include "X11VideoBenchSession.h"

#include "app/ScreenCapture/WaylandDesktopSupport.h"
#include "common/program/ProgramRigTest.h"
#include "common/qt/EventLoop.h"

#include <gtest/gtest.h>

#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace corvane::test {
namespace {

using namespace std::chrono_literals;

constexpr double kFlipSeconds = 0.5;
constexpr auto kWarmUp = 5s;
constexpr const char* kPipeWireThreadName = "PWCaptureLoop";
// What the Wayland road may cost. The road it replaces (a full copy and conversion of every frame on
// the PipeWire thread) took 1.6-3.2 ms a frame there and 3.6-5 times the X11 road's CPU; its
// flip-to-stream p95 was 35.8 ms in this benchmark on an idle 8-core machine (p50 29.0 ms, the X11
// road 27.1 ms in the same run): the picture waits for the compositor's next frame and then for
// the next pass of the 60 Hz interpolation loop.
constexpr double kMostPipeWireMsPerFrame = 0.5;
constexpr double kMostCpuOfX11 = 1.5;
constexpr double kMostFlipP95Ms = 35.8;

std::int64_t MonotonicUs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::int64_t>(now.tv_sec) * 1000000 + now.tv_nsec / 1000;
}

int EnvironmentNumber(const char* name, int fallback) {
    const char* text = std::getenv(name);
    const int value = text != nullptr ? std::atoi(text) : 0;
    return value > 0 ? value : fallback;
}

// CORVANE_VIDEO_BENCH_LEVEL=0, 1 or 2; unset, the program's default level.
int PerformanceLevel() {
    const char* text = std::getenv("CORVANE_VIDEO_BENCH_LEVEL");
    return text != nullptr && *text != '\0' ? std::atoi(text) : -1;
}

// CPU ms the threads of that name have run, from the kernel's scheduler counters.
double ThreadRunMs(pid_t pid, const std::string& name) {
    double ms = 0.0;
    for (const auto& [tid, counters] : ReadThreads(pid)) {
        if (counters.name == name) {
            ms += counters.runMs;
        }
    }
    return ms;
}

// What one road measured in one round.
struct RoadRound {
    double seconds = 0.0;
    double programCpuMs = 0.0;  // over the round
    double pipeWireThreadMs = 0.0;
    std::int64_t framesDelivered = -1;  // -1: the session cannot count them
    std::int64_t framesDropped = -1;
    std::vector<double> latenciesMs;
    std::size_t flipsMissed = 0;
    std::set<std::string> streamNotes;  // the program's log lines about its PipeWire stream
};

// One road over every round.
struct RoadTotals {
    double seconds = 0.0;
    double programCpuMs = 0.0;
    double pipeWireThreadMs = 0.0;
    std::int64_t framesDelivered = -1;
    std::int64_t framesDropped = -1;
    std::vector<double> latenciesMs;
    std::size_t flipsMissed = 0;
    std::set<std::string> streamNotes;

    void Add(const RoadRound& round) {
        streamNotes.insert(round.streamNotes.begin(), round.streamNotes.end());
        seconds += round.seconds;
        programCpuMs += round.programCpuMs;
        pipeWireThreadMs += round.pipeWireThreadMs;
        if (round.framesDelivered >= 0) {
            framesDelivered = std::max<std::int64_t>(framesDelivered, 0) + round.framesDelivered;
            framesDropped = std::max<std::int64_t>(framesDropped, 0) + std::max<std::int64_t>(round.framesDropped, 0);
        }
        latenciesMs.insert(latenciesMs.end(), round.latenciesMs.begin(), round.latenciesMs.end());
        flipsMissed += round.flipsMissed;
    }
    double CpuMsPerSecond() const { return seconds > 0.0 ? programCpuMs / seconds : 0.0; }
    double FramesPerSecond() const { return seconds > 0.0 ? static_cast<double>(framesDelivered) / seconds : 0.0; }
    double PipeWireMsPerFrame() const {
        return framesDelivered > 0 ? pipeWireThreadMs / static_cast<double>(framesDelivered) : 0.0;
    }
};

void PrintRoad(const char* what, const RoadTotals& road) {
    const Summary latency = Summarise(road.latenciesMs);
    std::printf("  %-9s program CPU %6.2f ms/s (%5.2f %% of a core)", what, road.CpuMsPerSecond(),
                road.CpuMsPerSecond() / 10.0);
    if (road.framesDelivered >= 0) {
        std::printf("; %5.1f frames/s delivered, %lld skipped; PipeWire thread %6.2f ms/s = %.3f ms/frame",
                    road.FramesPerSecond(), static_cast<long long>(road.framesDropped),
                    road.seconds > 0.0 ? road.pipeWireThreadMs / road.seconds : 0.0, road.PipeWireMsPerFrame());
    } else {
        std::printf("; frames delivered: not counted (the grab takes one per capture interval)");
    }
    for (const auto& note : road.streamNotes) {
        std::printf("\n  %-9s %s", "", note.c_str());
    }
    std::printf("\n  %-9s flip -> stream p50 %6.2f  p95 %6.2f  max %6.2f ms (%zu flips, %zu without an answer)\n", "",
                latency.p50, latency.p95, latency.max, latency.count, road.flipsMissed);
}

class WaylandCostBench : public ProgramRigTest {
protected:
    void SetUp() override {
        if (const auto reason = WaylandDesktopSkipReason(); !reason.empty()) {
            GTEST_SKIP() << reason;
        }
        // On a memory file system: a busy disk cannot delay the simulator's stamping.
        tracePath = "/dev/shm/corvane-wayland-bench-" + std::to_string(::getpid()) + ".trace";
        options.simulatorArguments = {"--frame-trace", tracePath};
        ProgramRigTest::SetUp();
        if (HasFatalFailure() || IsSkipped()) {
            return;
        }
        x11 = std::make_unique<X11VideoBenchSession>(display);
        wayland = std::make_unique<WaylandVideoBenchSession>();
    }

    void TearDown() override {
        picture.Stop();
        ProgramRigTest::TearDown();
        if (!tracePath.empty()) {
            std::remove(tracePath.c_str());
        }
    }

    void EditConfiguration(rapidjson::Document& config) override {
        config["Core"]["AutomaticDisplay"].SetBool(false);
        config["App"]["PreferredMonitor"].SetArray();
        if (PerformanceLevel() >= 0) {
            config["Core"]["TrimeanSamplesDefault"].SetUint(static_cast<unsigned>(PerformanceLevel()));
        }
        const unsigned level = config["Core"]["TrimeanSamplesDefault"].GetUint();
        captureIntervalMs = static_cast<int>(config["App"]["PollingInterval"][level].GetUint());
        samplesPerArea = static_cast<int>(config["Core"]["TrimeanMaxSamples"][level].GetUint());
        x11->EditConfiguration(config);
        wayland->EditConfiguration(config);
    }

    // The program syncs on the session's desktop for `seconds` after its warm-up; then it quits.
    void MeasureRoad(IVideoBenchSession& session, int round, int seconds, RoadRound& figures);

    std::string tracePath;
    int captureIntervalMs = 16;
    int samplesPerArea = 0;
    std::unique_ptr<IVideoBenchSession> x11;
    std::unique_ptr<IVideoBenchSession> wayland;
    bool configurationWritten = false;
    ProgramProcess picture;
};

void WaylandCostBench::MeasureRoad(IVideoBenchSession& session, int round, int seconds, RoadRound& figures) {
    for (const auto& [name, value] : session.Environment()) {
        SetEnv(name, value);
    }
    if (&session == x11.get()) {
        // Back from the Wayland desktop: the rig's own session bus, no desktop name.
        SetEnv("DBUS_SESSION_BUS_ADDRESS", sessionBus ? sessionBus->Address() : "");
        SetEnv("XDG_CURRENT_DESKTOP", "");
    }
    const std::string flipsPath = scratch / ("picture-" + session.Name() + "-" + std::to_string(round) + ".out");
    ASSERT_TRUE(picture.Start(session.PictureCommand(kFlipSeconds, true), flipsPath));
    // Written once: a later start keeps what the program stored (its pairing among others). Both
    // desktops' settings are the same: the session picks the capture.
    if (!configurationWritten) {
        ASSERT_TRUE(StartProgram({"-silent"})) << ProgramOutput();
        configurationWritten = true;
    } else {
        ASSERT_TRUE(Start(Command{{}, {}, {"-silent"}})) << ProgramOutput();
    }
    RemoteClient client;
    size_t next = 0;
    ASSERT_TRUE(StartVideoSession(client, next)) << ProgramOutput();
    TestQt::RunEventsUntil([] { return false; }, kWarmUp);

    const pid_t programPid = program.Pid();
    const std::int64_t fromUs = MonotonicUs();
    const double cpuBefore = ProcessCpuMs(programPid);
    const double pipeWireBefore = ThreadRunMs(programPid, kPipeWireThreadName);
    const std::int64_t deliveredBefore = session.FramesDelivered();
    const std::int64_t droppedBefore = session.FramesDropped();
    TestQt::RunEventsUntil([&] { return !program.Running(); }, std::chrono::seconds(seconds));
    const std::int64_t toUs = MonotonicUs();
    figures.programCpuMs = ProcessCpuMs(programPid) - cpuBefore;
    figures.pipeWireThreadMs = ThreadRunMs(programPid, kPipeWireThreadName) - pipeWireBefore;
    if (deliveredBefore >= 0) {
        figures.framesDelivered = session.FramesDelivered() - deliveredBefore;
        figures.framesDropped = session.FramesDropped() - droppedBefore;
    }
    figures.seconds = static_cast<double>(toUs - fromUs) / 1e6;
    ASSERT_TRUE(program.Running()) << ProgramOutput();
    EXPECT_EQ(program.Stop(), 0) << ProgramOutput();
    // What the stream agreed with the producer (rate, size, buffers), as this run of the program
    // logged it (the log file holds every run).
    const std::string wholeLog = ProgramLog();
    const auto lastRun = wholeLog.rfind("New log at");
    std::istringstream log(lastRun == std::string::npos ? wholeLog : wholeLog.substr(lastRun));
    for (std::string line; std::getline(log, line);) {
        const auto at = line.find("PipeWireStream: ");
        if (at != std::string::npos &&
            (line.find(" sends ") != std::string::npos || line.find(" shares ") != std::string::npos)) {
            figures.streamNotes.insert(line.substr(at));
        }
    }
    picture.Stop();

    const auto messages = ReadStreamTrace(tracePath);
    const auto flips = ReadFlips(flipsPath);
    figures.latenciesMs = ScreenChangeLatenciesMs(flips, messages, fromUs, toUs, figures.flipsMissed);
    EXPECT_FALSE(figures.latenciesMs.empty()) << "no flip reached the stream on " << session.Name();
}

TEST_F(WaylandCostBench, BesideTheX11Road) {
    const int rounds = EnvironmentNumber("CORVANE_WAYLAND_BENCH_ROUNDS", 3);
    const int seconds = EnvironmentNumber("CORVANE_VIDEO_BENCH_SECONDS", 20);
    std::string error;
    ASSERT_TRUE(x11->Start(1, error)) << error;
    ASSERT_TRUE(wayland->Start(1, error)) << error;
    RoadTotals x11Totals;
    RoadTotals waylandTotals;
    const std::string loadBefore = LoadAverages();
    for (int round = 1; round <= rounds; ++round) {
        RoadRound onX11;
        MeasureRoad(*x11, round, seconds, onX11);
        ASSERT_FALSE(HasFatalFailure());
        RoadRound onWayland;
        MeasureRoad(*wayland, round, seconds, onWayland);
        ASSERT_FALSE(HasFatalFailure());
        x11Totals.Add(onX11);
        waylandTotals.Add(onWayland);
        std::printf(
            "round %d: X11 %.2f ms/s, Wayland %.2f ms/s (%.2fx); Wayland %.1f frames/s, PipeWire thread %.3f "
            "ms/frame, flip p95 X11 %.2f ms, Wayland %.2f ms\n",
            round, onX11.programCpuMs / onX11.seconds, onWayland.programCpuMs / onWayland.seconds,
            onX11.programCpuMs > 0.0
                ? (onWayland.programCpuMs / onWayland.seconds) / (onX11.programCpuMs / onX11.seconds)
                : 0.0,
            onWayland.seconds > 0.0 ? static_cast<double>(onWayland.framesDelivered) / onWayland.seconds : 0.0,
            onWayland.framesDelivered > 0 ? onWayland.pipeWireThreadMs / static_cast<double>(onWayland.framesDelivered)
                                          : 0.0,
            Summarise(onX11.latenciesMs).p95, Summarise(onWayland.latenciesMs).p95);
        std::fflush(stdout);
    }

    const double cpuRatio =
        x11Totals.CpuMsPerSecond() > 0.0 ? waylandTotals.CpuMsPerSecond() / x11Totals.CpuMsPerSecond() : 0.0;
    const double waylandP95 = Summarise(waylandTotals.latenciesMs).p95;
    std::printf("\n== Wayland road beside the X11 road: one 1920x1080 display, %d rounds of %d s each ==\n", rounds,
                seconds);
    std::printf("  %-9s capture every %d ms, sample budget %d\n", "level", captureIntervalMs, samplesPerArea);
    std::printf("  %-9s %s at the start, %s at the end\n", "load", loadBefore.c_str(), LoadAverages().c_str());
    PrintRoad("X11", x11Totals);
    PrintRoad("Wayland", waylandTotals);
    const auto verdict = [](bool holds) { return holds ? "holds" : "MISSED"; };
    std::printf(
        "  PipeWire thread per delivered frame: %.3f ms (at most %.1f): %s\n", waylandTotals.PipeWireMsPerFrame(),
        kMostPipeWireMsPerFrame,
        verdict(waylandTotals.framesDelivered > 0 && waylandTotals.PipeWireMsPerFrame() <= kMostPipeWireMsPerFrame));
    std::printf("  program CPU, Wayland / X11: %.2fx (at most %.1fx): %s\n", cpuRatio, kMostCpuOfX11,
                verdict(cpuRatio > 0.0 && cpuRatio <= kMostCpuOfX11));
    std::printf("  flip -> stream p95 on Wayland: %.2f ms (no worse than %.1f; X11 in this run %.2f): %s\n", waylandP95,
                kMostFlipP95Ms, Summarise(x11Totals.latenciesMs).p95,
                verdict(waylandP95 > 0.0 && waylandP95 <= kMostFlipP95Ms));
    std::fflush(stdout);
    EXPECT_GT(waylandTotals.framesDelivered, 0) << "the portal delivered no frame";
}

}  // namespace
}  // namespace corvane::test
