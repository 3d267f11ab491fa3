// The video road end to end: the real program syncs Video mode with the bridge simulator while a
// test picture flips the whole screen between red and blue, and every stream message is
// time-stamped as the simulator reads it. Figures, each beside a same-run reference:
//  - screen change to the first stream message that moves towards the new picture (p50/p95/max),
//    beside the floor of two free-running 60 Hz loops (a change waits for the next capture and then
//    for the next stream pass: p95 27.5 ms, at most 32.7 ms);
//  - gaps between stream messages, beside a reference loop that sleeps to 60 Hz deadlines in this
//    process: a stream gap that the loop shares is the machine's, one it does not is the program's;
//  - the program's CPU beside a bare X11 grabber doing the same grab and scaling at the same rate,
//    and the per-thread CPU and run-queue waits of the program; and the whole cost of each, run
//    alone in turns after the shared run: its own CPU plus the display server's above the
//    picture's baseline, since the server does the scaling for both.
//
// The program starts with "-silent", as from the autostart entry, so its window stays in the tray
// while it syncs (as while a video plays), unless CORVANE_VIDEO_BENCH_WINDOW=shown: without a GPU
// its drawing is the largest part of its CPU then.
//
// Run: build/bin/video_bench (both display counts, 60 s each). CORVANE_VIDEO_BENCH_SECONDS sets the
// measured seconds (600 for the ten-minute soak), --gtest_filter='*OneDisplay' picks one test,
// CORVANE_VIDEO_BENCH_SESSION the desktop session ("x11", or "wayland": the tests' headless Wayland
// desktop, one display), CORVANE_VIDEO_BENCH_LEVEL the screen analysis's performance level and
// CORVANE_VIDEO_BENCH_PHASE_SECONDS the length of each whole-cost phase.

#include "ProcessStats.h"
#include "ReferenceLoop.h"
#include "ThreadScheduleSampler.h"
#include "VideoBenchSession.h"
#include "VideoRoadFigures.h"

#include "common/program/ProgramRigTest.h"
#include "common/qt/EventLoop.h"

#include <gtest/gtest.h>

#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace corvane::test {
namespace {

using namespace std::chrono_literals;

constexpr double kFlipSeconds = 0.5;
constexpr double kStreamHertz = 60.0;
constexpr double kLongestGapMs = 40.0;
constexpr auto kWarmUp = 5s;
constexpr int kWholeCostRounds = 3;
// The program's thread that renders and sends each stream message, as the kernel shortens its name.
constexpr const char* kStreamThreadName = "GLSInterpolatio";

std::int64_t MonotonicUs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::int64_t>(now.tv_sec) * 1000000 + now.tv_nsec / 1000;
}

// CORVANE_VIDEO_BENCH_WINDOW=shown keeps the program's window on screen while it syncs.
bool WindowShown() {
    const char* text = std::getenv("CORVANE_VIDEO_BENCH_WINDOW");
    return text != nullptr && std::string(text) == "shown";
}

// CORVANE_VIDEO_BENCH_PHASE_SECONDS: how long the grabber and the program each run alone in a round
// of the whole-cost comparison (default 10).
int PhaseSeconds() {
    const char* text = std::getenv("CORVANE_VIDEO_BENCH_PHASE_SECONDS");
    const int seconds = text != nullptr ? std::atoi(text) : 0;
    return seconds > 0 ? seconds : 10;
}

// CORVANE_VIDEO_BENCH_LEVEL=0, 1 or 2 picks the screen analysis's performance level (its sample
// budget and capture interval); unset, the program's default level.
int PerformanceLevel() {
    const char* text = std::getenv("CORVANE_VIDEO_BENCH_LEVEL");
    return text != nullptr && *text != '\0' ? std::atoi(text) : -1;
}

int MeasuredSeconds() {
    const char* text = std::getenv("CORVANE_VIDEO_BENCH_SECONDS");
    const int seconds = text != nullptr ? std::atoi(text) : 0;
    return seconds > 0 ? seconds : 60;
}

void Print(const char* what, const Summary& summary, const char* unit = "ms") {
    std::printf("  %-34s n=%-7zu p50 %7.2f  p95 %7.2f  p99 %7.2f  max %7.2f %s\n", what, summary.count, summary.p50,
                summary.p95, summary.p99, summary.max, unit);
}

// The program's threads that draw its windows: Qt Quick's render thread and, without a GPU, the
// rasteriser threads of Mesa's llvmpipe.
bool DrawsWindows(const std::string& thread) {
    return thread == "QSGRenderThread" || thread.rfind("llvmpipe", 0) == 0;
}

// CPU ms per second of the program's threads by what they do.
struct ThreadGroupCpu {
    double gui = 0.0;      // the main thread: events, QML, the capture tick
    double stream = 0.0;   // renders and sends each stream message
    double drawing = 0.0;  // draws the windows
    double other = 0.0;
    double WithoutDrawing() const { return gui + stream + other; }
};

ThreadGroupCpu CpuByGroup(pid_t program, const std::map<pid_t, ThreadCounters>& before,
                          const std::map<pid_t, ThreadCounters>& after, double seconds) {
    ThreadGroupCpu groups;
    for (const auto& [tid, end] : after) {
        const auto start = before.find(tid);
        const double ms = (end.runMs - (start != before.end() ? start->second.runMs : 0.0)) / seconds;
        if (tid == program) {
            groups.gui += ms;
        } else if (end.name == kStreamThreadName) {
            groups.stream += ms;
        } else if (DrawsWindows(end.name)) {
            groups.drawing += ms;
        } else {
            groups.other += ms;
        }
    }
    return groups;
}

void PrintThreads(const std::map<pid_t, ThreadCounters>& before, const std::map<pid_t, ThreadCounters>& after,
                  double seconds) {
    std::printf("  program threads (per second of the run; run-queue wait = runnable but not running):\n");
    for (const auto& [tid, end] : after) {
        const auto start = before.find(tid);
        const ThreadCounters zero;
        const ThreadCounters& begin = start != before.end() ? start->second : zero;
        const double cpu = (end.runMs - begin.runMs) / seconds;
        if (cpu < 0.05) {
            continue;
        }
        std::printf("    %-18s cpu %6.2f ms/s  run-queue wait %6.2f ms/s  slices %7.1f /s\n", end.name.c_str(), cpu,
                    (end.runQueueMs - begin.runQueueMs) / seconds,
                    static_cast<double>(end.slices - begin.slices) / seconds);
    }
}

double SumCpuMs(const std::vector<pid_t>& processes) {
    double sum = 0.0;
    for (pid_t process : processes) {
        sum += ProcessCpuMs(process);
    }
    return sum;
}

// CPU ms per second of one process and of the display server over a stretch of time.
struct PhaseCpu {
    double own = 0.0;
    double server = 0.0;
};

PhaseCpu MeasurePhase(pid_t process, const std::vector<pid_t>& servers, int seconds) {
    const std::int64_t fromUs = MonotonicUs();
    const double ownBefore = process > 0 ? ProcessCpuMs(process) : 0.0;
    const double serverBefore = SumCpuMs(servers);
    TestQt::RunEventsUntil([] { return false; }, std::chrono::seconds(seconds));
    const double elapsed = static_cast<double>(MonotonicUs() - fromUs) / 1e6;
    PhaseCpu cpu;
    cpu.own = process > 0 ? (ProcessCpuMs(process) - ownBefore) / elapsed : 0.0;
    cpu.server = (SumCpuMs(servers) - serverBefore) / elapsed;
    return cpu;
}

// What grabbing costs the machine: the process's own CPU and the display server's above the
// picture's baseline (the RENDER scaling runs in the server, for the grabber and the program
// alike), summed over rounds in which the program syncs alone and then the grabber grabs alone
// (the program's sync stopped), so that a change of the machine's speed over the run falls on both.
void PrintWholeCost(const PhaseCpu& baseline, const std::vector<PhaseCpu>& program,
                    const std::vector<PhaseCpu>& grabber, int seconds) {
    const auto whole = [&](const PhaseCpu& phase) { return phase.own + phase.server - baseline.server; };
    std::printf(
        "  whole cost, %zu rounds of %d s alone each beside the picture (display server baseline %.2f "
        "ms/s):\n",
        program.size(), seconds, baseline.server);
    double programSum = 0.0;
    double grabberSum = 0.0;
    for (std::size_t round = 0; round < program.size() && round < grabber.size(); ++round) {
        const PhaseCpu& p = program[round];
        const PhaseCpu& g = grabber[round];
        std::printf(
            "    round %zu: program own %6.2f + server %6.2f = %6.2f; grabber own %5.2f + server %6.2f = %6.2f "
            "ms/s; %.2fx\n",
            round + 1, p.own, p.server - baseline.server, whole(p), g.own, g.server - baseline.server, whole(g),
            whole(g) > 0.0 ? whole(p) / whole(g) : 0.0);
        programSum += whole(p);
        grabberSum += whole(g);
    }
    std::printf("  %-34s %.2fx (program %.2f ms/s, grabber %.2f ms/s)\n", "program / bare grabber, all rounds",
                grabberSum > 0.0 ? programSum / grabberSum : 0.0, programSum / static_cast<double>(program.size()),
                grabberSum / static_cast<double>(grabber.size()));
}

enum class GapCause { waitedForCpu, busy, keptPassing, asleepOrBlocked };

// Why the stream thread sent nothing for a gap: it was ready but got no CPU for most of the gap
// beyond one period (the machine's load, or other threads of the program), it ran for most of it
// (a slow pass: the program), it went on running its
// passes (the messages were held up after it: the network or the receiver), or it slept or
// blocked longer than a period (a lock, IO or its own pacing: the program).
GapCause CauseOf(const Gap& gap, const ThreadScheduleSampler::Split& split) {
    const double periodMs = 1000.0 / kStreamHertz;
    if (split.runQueueMs >= 0.5 * (gap.ms - periodMs)) {
        return GapCause::waitedForCpu;
    }
    if (split.runningMs >= 0.5 * (gap.ms - periodMs)) {
        return GapCause::busy;
    }
    // Passing as usual, a gap of n periods holds about n - 1 passes, each put on a CPU once.
    if (split.offCpuMs <= periodMs + 4.0 || static_cast<double>(split.timesOnCpu) >= gap.ms / periodMs - 2.0) {
        return GapCause::keptPassing;
    }
    return GapCause::asleepOrBlocked;
}

const char* CauseText(GapCause cause) {
    switch (cause) {
    case GapCause::waitedForCpu:
        return "waited for a CPU";
    case GapCause::busy:
        return "busy in a pass";
    case GapCause::keptPassing:
        return "kept passing";
    default:
        return "asleep or blocked";
    }
}

class VideoSyncBench : public ProgramRigTest {
protected:
    void SetUp() override {
        // On a memory file system: a write there never waits for the disk, so a busy disk cannot
        // delay the simulator's receiving (and stamping) of the next message.
        tracePath = "/dev/shm/corvane-video-bench-" + std::to_string(::getpid()) + ".trace";
        options.simulatorArguments = {"--frame-trace", tracePath};
        ProgramRigTest::SetUp();
        if (HasFatalFailure() || IsSkipped()) {
            return;
        }
        std::string name;
        session = MakeVideoBenchSession(display, name);
        ASSERT_NE(session, nullptr) << "no desktop session called " << name;
    }

    void TearDown() override {
        grabber.Stop();
        picture.Stop();
        ProgramRigTest::TearDown();
        if (!tracePath.empty()) {
            std::remove(tracePath.c_str());
        }
    }

    void EditConfiguration(rapidjson::Document& config) override {
        // Every display is captured.
        config["Core"]["AutomaticDisplay"].SetBool(false);
        config["App"]["PreferredMonitor"].SetArray();
        if (PerformanceLevel() >= 0) {
            config["Core"]["TrimeanSamplesDefault"].SetUint(static_cast<unsigned>(PerformanceLevel()));
        }
        // The level's capture interval, for the bare grabber and the floor.
        const unsigned level = config["Core"]["TrimeanSamplesDefault"].GetUint();
        captureIntervalMs = static_cast<int>(config["App"]["PollingInterval"][level].GetUint());
        samplesPerArea = static_cast<int>(config["Core"]["TrimeanMaxSamples"][level].GetUint());
        session->EditConfiguration(config);
    }

    void Measure(int displays);

    std::string tracePath;
    int captureIntervalMs = 16;
    int samplesPerArea = 0;
    std::unique_ptr<IVideoBenchSession> session;
    ProgramProcess picture;
    ProgramProcess grabber;
};

void VideoSyncBench::Measure(int displays) {
    std::string error;
    ASSERT_TRUE(session->Start(displays, error)) << error;
    for (const auto& [name, value] : session->Environment()) {
        SetEnv(name, value);
    }
    ASSERT_TRUE(picture.Start(session->PictureCommand(kFlipSeconds, false), scratch / "picture.out"));
    const std::vector<pid_t> servers = session->ServerProcesses();
    const int phaseSeconds = PhaseSeconds();
    TestQt::RunEventsUntil([] { return false; }, 1s);
    const PhaseCpu baselineAlone = MeasurePhase(0, servers, phaseSeconds);
    const bool windowShown = WindowShown();
    ASSERT_TRUE(StartProgram(windowShown ? std::vector<std::string>{} : std::vector<std::string>{"-silent"}))
        << ProgramOutput();
    RemoteClient client;
    size_t next = 0;
    ASSERT_TRUE(StartVideoSession(client, next)) << ProgramOutput();
    TestQt::RunEventsUntil([] { return false; }, kWarmUp);
    const auto grabberCommand = session->ReferenceGrabberCommand(captureIntervalMs);

    const int seconds = MeasuredSeconds();
    const pid_t programPid = program.Pid();
    // A session without a bare grabber (Wayland: the compositor's copy is the grab) reports none.
    if (!grabberCommand.empty()) {
        ASSERT_TRUE(grabber.Start(grabberCommand, scratch / "grabber.out"));
    }
    TestQt::RunEventsUntil([] { return false; }, 1s);

    const pid_t streamThread = FindThread(programPid, kStreamThreadName);
    ASSERT_NE(streamThread, 0) << "the program has no stream thread";
    ThreadScheduleSampler streamThreadSchedule(programPid, streamThread);
    ReferenceLoop reference(kStreamHertz);
    const std::int64_t fromUs = MonotonicUs();
    const double programCpuBefore = ProcessCpuMs(programPid);
    const double grabberCpuBefore = ProcessCpuMs(grabber.Pid());
    const std::int64_t framesBefore = session->FramesDelivered();
    std::vector<double> serverCpuBefore;
    for (pid_t server : servers) {
        serverCpuBefore.push_back(ProcessCpuMs(server));
    }
    const auto threadsBefore = ReadThreads(programPid);
    const std::string loadBefore = LoadAverages();

    std::printf("measuring %d s at %d display(s) on %s...\n", seconds, displays, session->Name().c_str());
    std::fflush(stdout);
    TestQt::RunEventsUntil([&] { return !program.Running(); }, std::chrono::seconds(seconds));

    const std::int64_t toUs = MonotonicUs();
    const std::string loadAfter = LoadAverages();
    const double runSeconds = static_cast<double>(toUs - fromUs) / 1e6;
    const double programCpu = (ProcessCpuMs(programPid) - programCpuBefore) / runSeconds;
    const double grabberCpu = (ProcessCpuMs(grabber.Pid()) - grabberCpuBefore) / runSeconds;
    const std::int64_t framesAfter = session->FramesDelivered();
    double serverCpu = 0.0;
    for (std::size_t i = 0; i < servers.size(); ++i) {
        serverCpu += (ProcessCpuMs(servers[i]) - serverCpuBefore[i]) / runSeconds;
    }
    const auto threadsAfter = ReadThreads(programPid);
    reference.Stop();
    streamThreadSchedule.Stop();
    ASSERT_TRUE(program.Running()) << ProgramOutput();
    grabber.Stop();
    std::vector<PhaseCpu> programAlone;
    std::vector<PhaseCpu> grabberAlone;
    if (!grabberCommand.empty()) {
        for (int round = 0; round < kWholeCostRounds; ++round) {
            TestQt::RunEventsUntil([] { return false; }, 2s);
            programAlone.push_back(MeasurePhase(programPid, servers, phaseSeconds));
            client.Send(R"({"command":"stop_sync"})");
            ASSERT_TRUE(WaitForStatus(client, next, [](const ProgramStatus& s) {
                return s.state == "bridge_connected";
            })) << ProgramOutput();
            ASSERT_TRUE(grabber.Start(grabberCommand, scratch / ("grabber-" + std::to_string(round) + ".out")));
            TestQt::RunEventsUntil([] { return false; }, 1s);
            grabberAlone.push_back(MeasurePhase(grabber.Pid(), servers, phaseSeconds));
            grabber.Stop();
            client.Send(R"({"command":"start_sync","data":{"mode":"video"}})");
            ASSERT_TRUE(WaitForStatus(client, next, [](const ProgramStatus& s) { return s.state == "syncing"; }))
                << ProgramOutput();
        }
    }
    ASSERT_TRUE(program.Running()) << ProgramOutput();
    picture.Stop();

    const auto messages = ReadStreamTrace(tracePath);
    const auto flips = ReadFlips(scratch / "picture.out");
    std::size_t missed = 0;
    const auto latencies = ScreenChangeLatenciesMs(flips, messages, fromUs, toUs, missed);
    const auto streamGaps = Gaps(TimesOf(messages), fromUs, toUs);
    const auto referenceGaps = Gaps(reference.WakeTimes(), fromUs, toUs);
    const double streamPeriodMs = 1000.0 / kStreamHertz;
    const double floorP95 = TwoLoopFloorMs(captureIntervalMs, streamPeriodMs, 0.95);
    const double floorMax = captureIntervalMs + streamPeriodMs;

    std::printf("\n== video road, %d display(s) of 1920x1080, %s, program window %s, %.0f s ==\n", displays,
                session->Name().c_str(), windowShown ? "shown" : "hidden", runSeconds);
    std::printf("  %-34s capture every %d ms, sample budget %d\n", "performance level", captureIntervalMs,
                samplesPerArea);
    std::printf("  %-34s %s at the start, %s at the end\n", "machine load (1/5/15 min)", loadBefore.c_str(),
                loadAfter.c_str());
    Print("screen change -> stream message", Summarise(latencies));
    std::printf("  %-34s %zu of %zu flips\n", "flips without an answer", missed, latencies.size() + missed);
    const Summary latency = Summarise(latencies);
    std::printf(
        "  %-34s p95 %.2f ms, max %.2f ms (capture every %d ms, stream every %.2f ms);\n"
        "  %-34s p95/floor p95 %.2f, max/floor max %.2f\n",
        "two-loop floor", floorP95, floorMax, captureIntervalMs, streamPeriodMs, "", latency.p95 / floorP95,
        latency.max / floorMax);
    const Summary gaps = Summarise(streamGaps);
    const Summary referenceSummary = Summarise(referenceGaps);
    Print("stream gaps", gaps);
    Print("reference loop gaps (60 Hz)", referenceSummary);
    std::printf("  %-34s %.1f /s (reference %.1f /s)\n", "stream rate", static_cast<double>(gaps.count) / runSeconds,
                static_cast<double>(referenceSummary.count) / runSeconds);
    if (framesBefore >= 0) {
        std::printf("  %-34s %.1f /s\n", "frames the capture source delivered",
                    static_cast<double>(framesAfter - framesBefore) / runSeconds);
    }
    std::size_t longGaps = 0;
    std::size_t unmatched = 0;
    std::size_t waitedForCpu = 0;
    std::size_t keptPassing = 0;
    std::size_t busy = 0;
    std::printf(
        "  stream gaps over 40 ms, with the stream thread's time in them (ran / ready but waiting for a CPU /\n"
        "  asleep or blocked, times put on a CPU):\n");
    for (const auto& gap : streamGaps) {
        if (gap.ms <= kLongestGapMs) {
            continue;
        }
        ++longGaps;
        const bool matched = MatchedByReference(gap, referenceGaps, 1000.0 / kStreamHertz);
        unmatched += matched ? 0 : 1;
        const auto split =
            streamThreadSchedule.Between(gap.startUs, gap.startUs + static_cast<std::int64_t>(gap.ms * 1000));
        const GapCause cause = CauseOf(gap, split);
        waitedForCpu += cause == GapCause::waitedForCpu ? 1 : 0;
        keptPassing += cause == GapCause::keptPassing ? 1 : 0;
        busy += cause == GapCause::busy ? 1 : 0;
        std::printf("    %6.1f ms at %+8.3f s: %5.1f / %5.1f / %5.1f ms, %2llu x; reference loop %s; %s\n", gap.ms,
                    static_cast<double>(gap.startUs - fromUs) / 1e6, split.runningMs, split.runQueueMs, split.offCpuMs,
                    static_cast<unsigned long long>(split.timesOnCpu), matched ? "stalled as long" : "ran on",
                    CauseText(cause));
    }
    std::printf("  %-34s %zu, %zu not matched by the reference loop; reference max/stream max %.2f\n",
                "stream gaps over 40 ms", longGaps, unmatched, gaps.max > 0.0 ? referenceSummary.max / gaps.max : 0.0);
    std::printf(
        "  %-34s %zu the stream thread waited for a CPU, %zu it was busy in a pass, %zu it kept passing\n"
        "  %-34s (the delay lies after it), %zu it was asleep or blocked\n",
        "of those", waitedForCpu, busy, keptPassing, "", longGaps - waitedForCpu - busy - keptPassing);
    std::printf("  %-34s %.2f ms/s (%.2f %% of a core)\n", "program CPU", programCpu, programCpu / 10.0);
    if (grabberCommand.empty()) {
        std::printf("  %-34s none in this session\n", "bare grabber CPU (same grab+scale)");
    } else {
        std::printf("  %-34s %.2f ms/s; program/grabber %.2fx\n", "bare grabber CPU (same grab+scale)", grabberCpu,
                    grabberCpu > 0.0 ? programCpu / grabberCpu : 0.0);
    }
    const ThreadGroupCpu groups = CpuByGroup(programPid, threadsBefore, threadsAfter, runSeconds);
    const std::pair<const char*, double> rows[] = {{"program CPU without window drawing", groups.WithoutDrawing()},
                                                   {"  GUI thread", groups.gui},
                                                   {"  stream thread", groups.stream},
                                                   {"  window drawing (render threads)", groups.drawing},
                                                   {"  other threads", groups.other}};
    for (const auto& [what, ms] : rows) {
        if (grabberCommand.empty() || grabberCpu <= 0.0) {
            std::printf("  %-34s %.2f ms/s\n", what, ms);
        } else {
            std::printf("  %-34s %.2f ms/s; /grabber %.2fx\n", what, ms, ms / grabberCpu);
        }
    }
    std::printf("  %-34s %.2f ms/s (serves the program, the grabber and the picture)\n", "display server CPU",
                serverCpu);
    if (!grabberCommand.empty()) {
        PrintWholeCost(baselineAlone, programAlone, grabberAlone, phaseSeconds);
    }
    PrintThreads(threadsBefore, threadsAfter, runSeconds);
    std::fflush(stdout);

    EXPECT_FALSE(messages.empty()) << "the simulator traced no stream message";
    EXPECT_FALSE(latencies.empty()) << "no flip reached the stream";
}

TEST_F(VideoSyncBench, OneDisplay) {
    Measure(1);
}

TEST_F(VideoSyncBench, TwoDisplays) {
    Measure(2);
}

}  // namespace
}  // namespace corvane::test
