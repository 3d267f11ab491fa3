// The pass-through's delay measured from outside, beside PulseAudio's own module-loopback in the same
// run: a private PulseAudio at 44.1 or 48 kHz with the sinks "speakers" (the user's output) and
// "reference", "Corvane Audio" loaded by `corvane-audio --load-driver`, and a player sending clicks
// into it at irregular gaps (no two alike, each longer than any plausible delay). module-loopback
// (latency_msec=20) carries the device's sound to "reference" while the real program syncing Music, or
// `corvane-audio --capture output --loopback`, carries it to "speakers". One low-latency client
// records the three monitors and times each click on arrival; clicks are matched by the mode of all
// differences (MatchClicks). It prints, per carrier and rate, the delays, their spread, the clicks
// heard of those played, the "Dropping buffer due to high latency" lines in all and after the first
// second of playback (from the first click heard), and the ratio to the reference. The outputs are
// null sinks made with norewinds=1, or rewinding as PulseAudio makes them by default and as its
// hardware outputs behave (the cases named "_rewinds"). The run lasts CORVANE_PASSTHROUGH_BENCH_SECONDS
// (300 by default) of playback. CORVANE_PASSTHROUGH_BENCH_SERVER=pipewire runs it all on a private
// PipeWire with its PulseAudio server instead of PulseAudio. A plain gtest binary (not a ctest test):
// build/bin/passthrough_bench.

#include "bench/app/passthrough/ClickListener.h"

#include "common/program/ProgramRigTest.h"
#include "common/pulse/ClickDelays.h"
#include "common/qt/EventLoop.h"
#include "common/sim/ChildProcess.h"

#include <gtest/gtest.h>

#include <rapidjson/document.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

namespace corvane::test {
namespace {

using namespace std::chrono_literals;

constexpr double kMaximumDelaySeconds = 1.5;
constexpr double kFirstSecond = 1.0;
constexpr const char* kDropLine = "Dropping buffer due to high latency";
constexpr const char* kSkipLine = "Skipped";

double PlaybackSeconds()
{
    const char* value = std::getenv("CORVANE_PASSTHROUGH_BENCH_SECONDS");
    const double seconds = value != nullptr ? std::strtod(value, nullptr) : 300.0;
    return seconds > 5.0 ? seconds : 300.0;
}

bool OnPipeWire()
{
    const char* value = std::getenv("CORVANE_PASSTHROUGH_BENCH_SERVER");
    return value != nullptr && std::string(value) == "pipewire";
}

std::size_t Count(const std::string& text, const std::string& needle)
{
    std::size_t count = 0;
    for (auto at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1)) {
        ++count;
    }
    return count;
}

std::string ReadFile(const std::string& path)
{
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// Onsets from `from` to `to` seconds.
std::vector<double> Between(const std::vector<double>& onsets, double from, double to)
{
    std::vector<double> kept;
    for (const double onset : onsets) {
        if (onset >= from && onset <= to) {
            kept.push_back(onset);
        }
    }
    return kept;
}

struct Case {
    const char* carrier;  // "program" or "tool"
    unsigned rate;
    // The outputs render ahead and rewind, as PulseAudio makes null sinks by default and as its
    // hardware outputs behave; otherwise they are made with norewinds=1.
    bool rewinds;
};

class PassThroughDelayBench : public ProgramRigTest, public ::testing::WithParamInterface<Case> {
protected:
    void SetUp() override
    {
        options.sound.sinks = {"speakers", "reference"};
        options.sound.sampleRate = GetParam().rate;
        options.sound.rewindingSinks = GetParam().rewinds;
        // The sound server's threads run at real-time priority, as on a desktop; so does the
        // pass-through's loop thread, which asks for it itself.
        options.sound.realtime = true;
        if (OnPipeWire()) {
            options.sound.server = PulseServerOptions::Server::PipeWire;
        }
        ProgramRigTest::SetUp();
        if (HasFatalFailure() || IsSkipped()) {
            return;
        }
        const auto loaded = ChildProcess::run({Tool(), "--load-driver"});
        ASSERT_EQ(loaded.exit_code, 0) << loaded.output;
        // The reference carries the same clicks to a sink of its own; nothing may move it.
        const auto reference = pulse.Pactl({"load-module", "module-loopback", "source=corvane_audio.monitor",
                                            "sink=reference", "latency_msec=20", "source_dont_move=true",
                                            "sink_dont_move=true"});
        ASSERT_EQ(reference.exit_code, 0) << reference.output;
        const double seconds = PlaybackSeconds() + 60.0;
        const auto clicks = pulse.WriteSamples(ClickSignal(IrregularClickTimes(seconds), seconds, 48000));
        ASSERT_TRUE(player.Start(pulse, {"Clicks", "clicks", ""}, clicks, "corvane_audio"));
        ASSERT_TRUE(listener.Start({"corvane_audio.monitor", "speakers.monitor", "reference.monitor"}));
    }

    void TearDown() override
    {
        StopTool();
        player.Stop();
        ProgramRigTest::TearDown();
    }

    static std::string Tool() { return std::string(CORVANE_BINARY_DIR) + "/bin/corvane-audio"; }

    // Starts the carrier to "speakers"; false when it did not start.
    bool StartCarrier()
    {
        if (std::string(GetParam().carrier) == "tool") {
            toolOutput = scratch / "corvane-audio.out";
            const int output = ::open(toolOutput.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            const double seconds = PlaybackSeconds() + 40.0;
            toolPid = ChildProcess::spawn(
                {Tool(), "--capture", "output", "--loopback", "--seconds", std::to_string(seconds)}, -1, output);
            ::close(output);
            return toolPid > 0;
        }
        if (!StartProgram()) {
            return false;
        }
        if (!Connect(client) || !WaitForStatus(client, nextStatus, [](const ProgramStatus& s) {
                return s.state == "bridge_connected";
            })) {
            return false;
        }
        client.Send(R"({"command":"start_sync","data":{"mode":"music"}})");
        return WaitForStatus(client, nextStatus, [](const ProgramStatus& s) { return s.state == "syncing"; })
            .has_value();
    }

    void StopTool()
    {
        if (toolPid > 0) {
            ::kill(toolPid, SIGTERM);
            int status = 0;
            ::waitpid(toolPid, &status, 0);
            toolPid = -1;
        }
    }

    // What the carrier has logged so far.
    std::string CarrierLog() const { return toolPid > 0 ? ReadFile(toolOutput) : ProgramLog(); }

    // Whether the pass-through's playback stream plays on "speakers".
    bool PassThroughPlays() const
    {
        rapidjson::Document inputs;
        inputs.Parse(pulse.Pactl({"-f", "json", "list", "sink-inputs"}).output.c_str());
        if (!inputs.IsArray()) {
            return false;
        }
        const long speakers = SinkIndex("speakers");
        for (const auto& input : inputs.GetArray()) {
            const auto& properties = input["properties"];
            if (properties.HasMember("media.name") &&
                std::string(properties["media.name"].GetString()) == "Corvane pass-through" &&
                static_cast<long>(input["sink"].GetUint()) == speakers) {
                return true;
            }
        }
        return false;
    }

    long SinkIndex(const std::string& name) const
    {
        rapidjson::Document sinks;
        sinks.Parse(pulse.Pactl({"-f", "json", "list", "sinks"}).output.c_str());
        if (sinks.IsArray()) {
            for (const auto& sink : sinks.GetArray()) {
                if (name == sink["name"].GetString()) {
                    return static_cast<long>(sink["index"].GetUint());
                }
            }
        }
        return -1;
    }

    PulsePlayer player;
    bench::ClickListener listener;
    RemoteClient client;
    std::size_t nextStatus = 0;
    pid_t toolPid = -1;
    std::string toolOutput;
};

TEST_P(PassThroughDelayBench, ClickToSpeakersBesideModuleLoopback)
{
    ASSERT_TRUE(StartCarrier()) << ProgramOutput();
    double playbackStart = -1.0;
    ASSERT_TRUE(TestQt::RunEventsUntil(
        [&] {
            if (PassThroughPlays()) {
                playbackStart = listener.Now();
            }
            return playbackStart >= 0.0;
        },
        30s))
        << "no pass-through on the speakers\n"
        << CarrierLog() << ProgramOutput();

    // Playback starts when the first click comes through: a stream that joins a rewinding null sink
    // in its first 2 s waits until then (the sink rendered that far ahead before anything asked it
    // for less, and can rewind only as far as its new latency), and the carrier's drop lines of that
    // wait belong to the start. The drop lines are counted as the first second of playback ends, and
    // at the end.
    double soundStart = -1.0;
    ASSERT_TRUE(TestQt::RunEventsUntil(
        [&] {
            const auto heard = Between(listener.Onsets("speakers.monitor"), playbackStart, listener.Now());
            soundStart = heard.empty() ? -1.0 : heard.front();
            return soundStart >= 0.0;
        },
        30s))
        << "nothing heard on the speakers\n"
        << CarrierLog();
    const double settled = soundStart + kFirstSecond;
    TestQt::RunEventsUntil([&] { return listener.Now() >= settled; }, 5s);
    const std::size_t dropsInFirstSecond = Count(CarrierLog(), kDropLine);
    const double end = settled + PlaybackSeconds();
    TestQt::RunEventsUntil([&] { return listener.Now() >= end || (toolPid < 0 && !program.Running()); },
                           std::chrono::seconds(static_cast<long>(PlaybackSeconds()) + 30));
    const std::string log = CarrierLog();
    const std::size_t drops = Count(log, kDropLine);

    // Clicks played into the device from the end of the first second, and heard before the end.
    const auto played = Between(listener.Onsets("corvane_audio.monitor"), settled, end - kMaximumDelaySeconds);
    const auto passThrough =
        MatchClicks(played, Between(listener.Onsets("speakers.monitor"), settled, end), kMaximumDelaySeconds);
    const auto reference =
        MatchClicks(played, Between(listener.Onsets("reference.monitor"), settled, end), kMaximumDelaySeconds);
    const double spread = passThrough.MaximumMs() - passThrough.MinimumMs();
    const double ratio = reference.MedianMs() > 0.0 ? passThrough.MedianMs() / reference.MedianMs() : -1.0;

    std::printf(
        "%s at %u Hz on %s, outputs %s, %.0f s of playback (first click heard %.2f s after the "
        "pass-through's stream appeared):\n",
        GetParam().carrier, GetParam().rate, OnPipeWire() ? "PipeWire" : "PulseAudio",
        GetParam().rewinds ? "rewinding" : "with norewinds=1", end - settled, soundStart - playbackStart);
    std::printf("  pass-through:   %s, spread %.1f ms\n", passThrough.Describe().c_str(), spread);
    std::printf("  module-loopback: %s, spread %.1f ms\n", reference.Describe().c_str(),
                reference.MaximumMs() - reference.MinimumMs());
    std::printf("  ratio pass-through / module-loopback (medians): %.2f\n", ratio);
    std::printf("  drop lines: %zu in all, %zu after the first second of playback; late audio skipped %zu times\n",
                drops, drops - dropsInFirstSecond, Count(log, kSkipLine));
    // The first lines of dropped and late audio, to tell a late loop thread from a slow output.
    std::istringstream lines(log);
    int shown = 0;
    for (std::string line; std::getline(lines, line) && shown < 12;) {
        if (line.find(kDropLine) != std::string::npos || line.find(kSkipLine) != std::string::npos) {
            std::printf("  carrier: %s\n", line.c_str());
            ++shown;
        }
    }
    for (std::size_t i = 0; i < played.size(); ++i) {
        if (passThrough.perClickMs[i] < 0.0) {
            std::printf("  click played at %.2f s (playback from %.2f s, first click heard at %.2f s) not heard\n",
                        played[i], playbackStart, soundStart);
        }
    }
    std::fflush(stdout);

    EXPECT_GT(played.size(), 0u);
    EXPECT_EQ(passThrough.matched, played.size()) << "clicks lost on the way";
    EXPECT_LE(passThrough.MedianMs(), 150.0);
    EXPECT_LE(passThrough.MaximumMs(), 150.0);
    EXPECT_LT(spread, 20.0);
    EXPECT_EQ(drops, dropsInFirstSecond) << log;
}

INSTANTIATE_TEST_SUITE_P(Carriers, PassThroughDelayBench,
                         ::testing::Values(Case{"program", 48000, false}, Case{"program", 44100, false},
                                           Case{"tool", 48000, false}, Case{"tool", 44100, false},
                                           Case{"program", 48000, true}, Case{"program", 44100, true},
                                           Case{"tool", 48000, true}, Case{"tool", 44100, true}),
                         [](const ::testing::TestParamInfo<Case>& info) {
                             return std::string(info.param.carrier) + "_" + std::to_string(info.param.rate) +
                                    (info.param.rewinds ? "_rewinds" : "");
                         });

}  // namespace
}  // namespace corvane::test
