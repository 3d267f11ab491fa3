// The video road end to end: the real program syncs Video mode with the bridge simulator while a
// test picture flips the whole screen between red and blue, and every stream message is
// time-stamped as the simulator reads it. Figures, each beside a same-run reference:
//  - screen change to the first stream message that moves towards the new picture (p50/p95/max),
//    beside the floor of two free-running 60 Hz loops (one capture period plus one stream period);
//  - gaps between stream messages, beside a reference loop that sleeps to 60 Hz deadlines in this
//    process: a stream gap that the loop shares is the machine's, one it does not is the program's;
//  - the program's CPU beside a bare X11 grabber doing the same grab and scaling at the same rate,
//    and the per-thread CPU and run-queue waits of the program.
//
// Run: build/bin/video_bench (both display counts, 60 s each). CORVANE_VIDEO_BENCH_SECONDS sets the
// measured seconds (600 for the ten-minute soak), --gtest_filter='*OneDisplay' picks one test,
// CORVANE_VIDEO_BENCH_SESSION the desktop session ("x11").

#include "ProcessStats.h"
#include "ReferenceLoop.h"
#include "VideoBenchSession.h"
#include "VideoRoadFigures.h"

#include "app/common/ProgramRig.h"
#include "common/qt/EventLoop.h"

#include <gtest/gtest.h>

#include <time.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace corvane::test {
namespace {

using namespace std::chrono_literals;

constexpr double kFlipSeconds = 0.5;
constexpr int kCaptureIntervalMs = 16;
constexpr double kStreamHertz = 60.0;
constexpr double kLongestGapMs = 40.0;
constexpr auto kWarmUp = 5s;

std::int64_t MonotonicUs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::int64_t>(now.tv_sec) * 1000000 + now.tv_nsec / 1000;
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

class VideoSyncBench : public ProgramRigTest {
protected:
    void SetUp() override {
        simulatorArguments = {"--frame-trace", scratch / "frames.trace"};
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
    }

    void EditConfiguration(rapidjson::Document& config) override {
        // Every display is captured.
        config["Core"]["AutomaticDisplay"].SetBool(false);
        config["App"]["PreferredMonitor"].SetArray();
        session->EditConfiguration(config);
    }

    void Measure(int displays);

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
    ASSERT_TRUE(picture.Start(session->PictureCommand(kFlipSeconds), scratch / "picture.out"));
    ASSERT_TRUE(StartProgram()) << ProgramOutput();
    RemoteClient client;
    size_t next = 0;
    ASSERT_TRUE(StartVideoSession(client, next)) << ProgramOutput();
    TestQt::RunEventsUntil([] { return false; }, kWarmUp);

    const int seconds = MeasuredSeconds();
    const pid_t programPid = program.Pid();
    const std::vector<pid_t> servers = session->ServerProcesses();
    // A session without a bare grabber (Wayland: the compositor's copy is the grab) reports none.
    const auto grabberCommand = session->ReferenceGrabberCommand(kCaptureIntervalMs);
    if (!grabberCommand.empty()) {
        ASSERT_TRUE(grabber.Start(grabberCommand, scratch / "grabber.out"));
    }
    TestQt::RunEventsUntil([] { return false; }, 1s);

    ReferenceLoop reference(kStreamHertz);
    const std::int64_t fromUs = MonotonicUs();
    const double programCpuBefore = ProcessCpuMs(programPid);
    const double grabberCpuBefore = ProcessCpuMs(grabber.Pid());
    std::vector<double> serverCpuBefore;
    for (pid_t server : servers) {
        serverCpuBefore.push_back(ProcessCpuMs(server));
    }
    const auto threadsBefore = ReadThreads(programPid);

    std::printf("measuring %d s at %d display(s) on %s...\n", seconds, displays, session->Name().c_str());
    std::fflush(stdout);
    TestQt::RunEventsUntil([&] { return !program.Running(); }, std::chrono::seconds(seconds));

    const std::int64_t toUs = MonotonicUs();
    const double runSeconds = static_cast<double>(toUs - fromUs) / 1e6;
    const double programCpu = (ProcessCpuMs(programPid) - programCpuBefore) / runSeconds;
    const double grabberCpu = (ProcessCpuMs(grabber.Pid()) - grabberCpuBefore) / runSeconds;
    double serverCpu = 0.0;
    for (std::size_t i = 0; i < servers.size(); ++i) {
        serverCpu += (ProcessCpuMs(servers[i]) - serverCpuBefore[i]) / runSeconds;
    }
    const auto threadsAfter = ReadThreads(programPid);
    reference.Stop();
    ASSERT_TRUE(program.Running()) << ProgramOutput();
    grabber.Stop();
    picture.Stop();

    const auto messages = ReadStreamTrace(scratch / "frames.trace");
    const auto flips = ReadFlips(scratch / "picture.out");
    std::size_t missed = 0;
    const auto latencies = ScreenChangeLatenciesMs(flips, messages, fromUs, toUs, missed);
    const auto streamGaps = Gaps(TimesOf(messages), fromUs, toUs);
    const auto referenceGaps = Gaps(reference.WakeTimes(), fromUs, toUs);
    const double floorMs = kCaptureIntervalMs + 1000.0 / kStreamHertz;

    std::printf("\n== video road, %d display(s) of 1920x1080, %s, %.0f s ==\n", displays, session->Name().c_str(),
                runSeconds);
    Print("screen change -> stream message", Summarise(latencies));
    std::printf("  %-34s %zu of %zu flips\n", "flips without an answer", missed, latencies.size() + missed);
    const Summary latency = Summarise(latencies);
    std::printf("  %-34s %.2f ms (capture %d ms + stream %.2f ms); p95/floor %.2f, max/floor %.2f\n",
                "two-loop floor", floorMs, kCaptureIntervalMs, 1000.0 / kStreamHertz, latency.p95 / floorMs,
                latency.max / floorMs);
    const Summary gaps = Summarise(streamGaps);
    const Summary referenceSummary = Summarise(referenceGaps);
    Print("stream gaps", gaps);
    Print("reference loop gaps (60 Hz)", referenceSummary);
    std::printf("  %-34s %.1f /s (reference %.1f /s)\n", "stream rate",
                static_cast<double>(gaps.count) / runSeconds, static_cast<double>(referenceSummary.count) / runSeconds);
    std::size_t longGaps = 0;
    std::size_t unmatched = 0;
    for (const auto& gap : streamGaps) {
        if (gap.ms <= kLongestGapMs) {
            continue;
        }
        ++longGaps;
        const bool matched = MatchedByReference(gap, referenceGaps, 1000.0 / kStreamHertz);
        unmatched += matched ? 0 : 1;
        std::printf("    gap of %.1f ms at %+.3f s: %s\n", gap.ms, static_cast<double>(gap.startUs - fromUs) / 1e6,
                    matched ? "the reference loop stalled as long (machine)" : "the reference loop ran on (program)");
    }
    std::printf("  %-34s %zu, %zu not matched by the reference loop; reference max/stream max %.2f\n",
                "stream gaps over 40 ms", longGaps, unmatched, gaps.max > 0.0 ? referenceSummary.max / gaps.max : 0.0);
    std::printf("  %-34s %.2f ms/s (%.2f %% of a core)\n", "program CPU", programCpu, programCpu / 10.0);
    std::printf("  %-34s %.2f ms/s; program/grabber %.2fx\n", "bare grabber CPU (same grab+scale)", grabberCpu,
                grabberCpu > 0.0 ? programCpu / grabberCpu : 0.0);
    std::printf("  %-34s %.2f ms/s (serves the program, the grabber and the picture)\n", "display server CPU",
                serverCpu);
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
