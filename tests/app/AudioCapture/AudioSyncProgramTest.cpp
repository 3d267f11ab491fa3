// Audio sync of played audio in the running program (build/bin/Corvane), as a fresh installation does
// it (the output's monitor, nothing loaded) and with the loopback device "Corvane Audio" loaded: an
// application plays a sine on the speakers, the user starts and stops the sync through the remote
// control, and the test watches the sound server as the user would hear it.

#include "SoundServerState.h"

#include "Source/AudioCapture/AudioSyncBus.h"

#include "common/files/ScratchFolder.h"
#include "common/program/ProgramRigTest.h"
#include "common/sim/ChildProcess.h"
#include "common/qt/EventLoop.h"

#include <gtest/gtest.h>

#include <QDBusConnection>

#include <signal.h>
#include <cstdio>
#include <filesystem>
#include <ostream>
#include <sys/wait.h>
#include <string>
#include <thread>

namespace corvane::test {
namespace {

using AudioCapture::AudioSyncBus;
using namespace std::chrono_literals;

constexpr auto kGiveBackLimit = 5s;
// After a start, the give-back waits for the program and then the watchdog to start: under the thread
// sanitizer both start several times slower, so only the other builds hold it to the 5 s.
#if defined(__SANITIZE_THREAD__)
constexpr auto kGiveBackAfterStartLimit = 20s;
#else
constexpr auto kGiveBackAfterStartLimit = kGiveBackLimit;
#endif
constexpr double kHeardDb = -20.0;

class AudioSyncProgramTest : public ProgramRigTest {
protected:
    void SetUp() override
    {
        options.sound.sinks = {"speakers", "headphones"};
        if (withLoopbackDevice) {
            options.sound.extraLines = {"load-module module-null-sink sink_name=corvane_audio sink_properties="
                                        "\"device.description='Corvane Audio' corvane.driver.version=1\" norewinds=1"};
        }
        ProgramRigTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        ASSERT_TRUE(
            player.Start(pulse, {"Sine", "sine", ""}, pulse.WriteSignal(PulseServer::Signal::Sine, 120.0, 0.5f)));
        ASSERT_TRUE(Routed("speakers", 5s));
        if (startProgramAtSetUp) {
            ASSERT_TRUE(StartProgram()) << ProgramOutput();
        }
    }

    void TearDown() override
    {
        player.Stop();
        ProgramRigTest::TearDown();
        // The watchdog outlives the program by design; it leaves with the test's bus, but not later than here.
        EndWatchDog(SIGTERM);
    }

    // Ends the running watchdog, if any (no bus when the suite was skipped).
    void EndWatchDog(int signal)
    {
        const int watchDog = sessionBus ? WatchDogProcess() : -1;
        if (watchDog > 0) {
            ::kill(watchDog, signal);
            SoundServerState::Within(5s, [&] { return ::kill(watchDog, 0) != 0; });
        }
    }

    // Starts Audio sync and waits until the sine plays into the loopback device as the default output.
    void StartAudioSync(RemoteClient& client)
    {
        StartMusicSync(client);
        ASSERT_TRUE(Routed("corvane_audio", 10s)) << Where() << ProgramOutput();
    }

    void StartMusicSync(RemoteClient& client)
    {
        ASSERT_TRUE(Connect(client)) << ProgramOutput();
        ASSERT_TRUE(
            WaitForStatus(client, nextStatus, [](const ProgramStatus& s) { return s.state == "bridge_connected"; }))
            << ProgramOutput();
        client.Send(R"({"command":"start_sync","data":{"mode":"music"}})");
        ASSERT_TRUE(WaitForStatus(client, nextStatus, [](const ProgramStatus& s) { return s.state == "syncing"; }))
            << ProgramOutput();
    }

    void StopAudioSync(RemoteClient& client)
    {
        client.Send(R"({"command":"stop_sync"})");
        ASSERT_TRUE(
            WaitForStatus(client, nextStatus, [](const ProgramStatus& s) { return s.state == "bridge_connected"; }))
            << ProgramOutput();
    }

    // True once the default output is `sink` and the sine plays on it.
    bool Routed(const std::string& sink, std::chrono::milliseconds limit)
    {
        return TestQt::RunEventsUntil(
            [&] { return state.DefaultSink() == sink && state.SinkOfStream("Sine") == sink; }, limit);
    }

    std::string Where() { return "default " + state.DefaultSink() + ", sine on " + state.SinkOfStream("Sine") + "\n"; }

    int WatchDogProcess()
    {
        QDBusConnection observer = QDBusConnection::connectToBus(QString::fromStdString(sessionBus->Address()), kObserver);
        const int pid = AudioSyncBus::ProcessOf(observer, AudioSyncBus::kWatchDogName);
        QDBusConnection::disconnectFromBus(kObserver);
        return pid;
    }

    inline static const QString kObserver = QStringLiteral("corvane-test-observer");
    bool withLoopbackDevice = true;
    bool startProgramAtSetUp = true;
    // The first remote-control message not looked at yet.
    std::size_t nextStatus = 0;
    PulsePlayer player;
    SoundServerState state{pulse};
};

// A fresh installation: nothing has loaded "Corvane Audio".
class FreshInstallAudioSyncTest : public AudioSyncProgramTest {
protected:
    FreshInstallAudioSyncTest() { withLoopbackDevice = false; }
};

TEST_F(FreshInstallAudioSyncTest, MusicSyncRecordsTheOutputsMonitorWithoutLoopbackDeviceOrWatchDog)
{
    RemoteClient client;
    StartMusicSync(client);
    EXPECT_TRUE(SoundServerState::Within(5s, [&] { return state.Recorded("speakers.monitor"); })) << ProgramOutput();
    // Give a watchdog or a device time to appear: neither may.
    std::this_thread::sleep_for(2s);
    EXPECT_EQ(state.SinkIndex("corvane_audio"), -1) << "a fresh installation loads no loopback device";
    EXPECT_LE(WatchDogProcess(), 0) << "no watchdog runs without the loopback device\n" << ProgramOutput();
    EXPECT_EQ(state.DefaultSink(), "speakers");
    EXPECT_EQ(state.SinkOfStream("Sine"), "speakers");
    EXPECT_GT(state.LevelDb("speakers.monitor", 1.0), kHeardDb);
    StopAudioSync(client);
}

TEST_F(AudioSyncProgramTest, SyncCapturesThePlayedSineWhileTheSpeakersStillPlayItAndStopGivesThemBack)
{
    RemoteClient client;
    StartAudioSync(client);
    // The program records the loopback device's monitor: that is where the sine now arrives.
    EXPECT_TRUE(state.Recorded("corvane_audio.monitor"));
    EXPECT_GT(state.LevelDb("corvane_audio.monitor", 1.5), kHeardDb);
    // Nothing plays on the speakers but the pass-through, and it passes the sine on.
    EXPECT_GT(state.LevelDb("speakers.monitor", 1.5), kHeardDb) << ProgramOutput();

    StopAudioSync(client);
    EXPECT_TRUE(Routed("speakers", kGiveBackLimit)) << Where() << ProgramOutput();
    EXPECT_GT(state.LevelDb("speakers.monitor", 1.0), kHeardDb);
    EXPECT_TRUE(program.Running()) << "the program gave the output back by its stop, not by leaving";
}

TEST_F(AudioSyncProgramTest, KilledProgramGivesTheSpeakersBackWithinFiveSeconds)
{
    RemoteClient client;
    StartAudioSync(client);
    program.Kill();
    EXPECT_TRUE(Routed("speakers", kGiveBackLimit)) << Where() << ProgramOutput();
}

TEST_F(AudioSyncProgramTest, KilledWatchDogIsRelaunchedAndKeepsTheRememberedOutput)
{
    RemoteClient client;
    StartAudioSync(client);
    const int first = WatchDogProcess();
    ASSERT_GT(first, 0);
    ::kill(first, SIGKILL);
    int relaunched = -1;
    // The program checks every 5 seconds: within 5 s and the launch a new one runs. On a busy two-core
    // machine the launch alone has taken over a second, so the wait allows 10 s.
    EXPECT_TRUE(SoundServerState::Within(10s, [&] {
        relaunched = WatchDogProcess();
        return relaunched > 0 && relaunched != first;
    })) << ProgramOutput();
    EXPECT_NE(ProgramOutput().find("Detected crash of WatchDog process, relaunching..."), std::string::npos)
        << ProgramOutput();
    EXPECT_EQ(state.DefaultSink(), "corvane_audio") << "the loopback device stays the default while syncing";
    EXPECT_GT(state.LevelDb("speakers.monitor", 1.0), kHeardDb);

    StopAudioSync(client);
    EXPECT_TRUE(Routed("speakers", kGiveBackLimit)) << Where() << ProgramOutput();
}

// The user picks an output while syncing: the loopback device is made the default again and the
// pass-through plays on the output picked, which is the one given back at the stop.
TEST_F(AudioSyncProgramTest, OutputPickedWhileSyncingCarriesThePassThroughAndIsGivenBackAtTheStop)
{
    RemoteClient client;
    StartAudioSync(client);
    for (const std::string output : {"speakers", "headphones"}) {
        SCOPED_TRACE(output);
        ASSERT_EQ(pulse.Pactl({"set-default-sink", output}).exit_code, 0);
        // The server moves the sine along with the default; the loopback device takes both back.
        EXPECT_TRUE(Routed("corvane_audio", kGiveBackLimit)) << Where() << ProgramOutput();
        EXPECT_GT(state.LevelDb(output + ".monitor", 1.5), kHeardDb) << ProgramOutput();
    }
    StopAudioSync(client);
    EXPECT_TRUE(Routed("headphones", kGiveBackLimit)) << Where() << ProgramOutput();
    EXPECT_LT(state.LevelDb("speakers.monitor", 1.0), -60.0) << "nothing is passed to the earlier output";
}

TEST_F(AudioSyncProgramTest, VolumeAndMuteOfTheLoopbackDeviceReachTheOutputPerChannel)
{
    RemoteClient client;
    StartAudioSync(client);
    struct Case {
        const char* name;
        std::vector<std::string> command;
        std::vector<int> volumes;
        bool muted;
    };
    const Case cases[] = {
        {"left and right apart", {"set-sink-volume", "corvane_audio", "30%", "70%"}, {30, 70}, false},
        {"right only", {"set-sink-volume", "corvane_audio", "30%", "45%"}, {30, 45}, false},
        {"muted", {"set-sink-mute", "corvane_audio", "1"}, {30, 45}, true},
        {"unmuted", {"set-sink-mute", "corvane_audio", "0"}, {30, 45}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(pulse.Pactl(c.command).exit_code, 0);
        EXPECT_TRUE(SoundServerState::Within(5s, [&] {
            return state.Volumes("speakers") == c.volumes && state.Muted("speakers") == c.muted;
        })) << ::testing::PrintToString(state.Volumes("speakers")) << ProgramOutput();
    }
}

// A suspended output takes no audio while capture goes on: the audio dropped meanwhile is logged
// as one line when the drops begin and one with their count when the output plays again, not a
// line for every buffer.
TEST_F(AudioSyncProgramTest, ASuspendedOutputLogsItsDroppedAudioOnceWithTheirCount)
{
    RemoteClient client;
    StartAudioSync(client);
    ASSERT_EQ(pulse.Pactl({"suspend-sink", "speakers", "1"}).exit_code, 0);
    ASSERT_TRUE(WaitForLog("Dropping buffer due to high latency: 32", 10s)) << ProgramOutput();
    // The output stays suspended for a second: a hundred buffers captured meanwhile.
    std::this_thread::sleep_for(1s);
    ASSERT_EQ(pulse.Pactl({"suspend-sink", "speakers", "0"}).exit_code, 0);
    ASSERT_TRUE(WaitForLog("buffers due to high latency while the output took none", 10s)) << ProgramOutput();

    // Up to the run's count; what the output then takes beyond the limit is dropped a line each.
    const std::string log = ProgramLog();
    const size_t count = log.find("Dropped ");
    ASSERT_NE(count, std::string::npos);
    EXPECT_EQ(OccurrencesOf(log.substr(0, count), "Dropping buffer due to high latency"), 1u) << log;
    EXPECT_GE(std::stoi(log.substr(count + 8)), 50) << log;
    EXPECT_GT(state.LevelDb("speakers.monitor", 1.5), kHeardDb) << "the pass-through plays again";
}


// What may go wrong around the watchdog while the program syncs played audio, and what ends the
// sync: the user's "speakers" must be the default again, with the player's stream on them.
enum class Trouble {
    RuntimeFolderFull,     // the watchdog's state cannot be written: no space
    StatePathBlocked,      // a folder where the state file goes
    StateDamaged,          // the state file is damaged, then the watchdog is killed and relaunched
    StateNamesTheLoopback, // the state file names the loopback device as the user's output, the same
    SecondSenderLeaves,    // another sender starts while the program syncs, and leaves before its stop
    SecondSenderStays,     // another sender starts, and leaves only after the program's stop
    ToolDuringSync,        // corvane-audio --loopback runs during the program's sync
    KilledTogether,        // program and watchdog killed together; the sync ends with the next start
};

struct GiveBackCase {
    const char* name;
    Trouble trouble;
};

void PrintTo(const GiveBackCase& c, std::ostream* out)
{
    *out << c.name;
}

class AudioSyncGiveBackProgramTest : public AudioSyncProgramTest, public ::testing::WithParamInterface<GiveBackCase> {
protected:
    AudioSyncGiveBackProgramTest() { startProgramAtSetUp = false; }
    // Only the sound server's routing is looked at, not the pass-through's pace.
    bool RunsUnderThreadSanitizer() const override { return true; }

    void TearDown() override
    {
        QDBusConnection::disconnectFromBus(kSender);
        AudioSyncProgramTest::TearDown();
    }

    std::string RuntimeFolder() const { return scratch / "runtime/Corvane"; }
    std::string StateFile() const { return RuntimeFolder() + "/" + AudioSyncBus::kStateFileName; }

    // Mounts a small file system over the runtime folder for the program (and the watchdog it
    // launches) alone, and fills it: nothing can be written there.
    static std::vector<std::string> WithFullRuntimeFolder(const std::string& folder)
    {
        return {"unshare", "-m", "--propagation", "private", "sh", "-c",
                "mount -t tmpfs -o size=16k,mode=0700 corvane-full \"$0\" && "
                "{ head -c 1048576 /dev/zero > \"$0/fill\" 2>/dev/null; exec \"$@\"; }",
                folder};
    }

    // A second program on the bus that passes played audio through as well.
    void StartSecondSender()
    {
        // Held by name only: the connection closes as soon as the name is let go.
        QDBusConnection sender = QDBusConnection::connectToBus(QString::fromStdString(sessionBus->Address()), kSender);
        ASSERT_TRUE(sender.isConnected());
        const auto speakers = static_cast<unsigned>(state.SinkIndex("speakers"));
        const auto loopback = static_cast<unsigned>(state.SinkIndex("corvane_audio"));
        ASSERT_TRUE(sender.send(AudioSyncBus::StartAudioSync(speakers, loopback)));
    }

    void SecondSenderLeaves() { QDBusConnection::disconnectFromBus(kSender); }

    // The loopback device stays the default, with the stream in it, for a while.
    bool StaysOnTheLoopback(std::chrono::milliseconds time)
    {
        return !TestQt::RunEventsUntil(
            [&] { return state.DefaultSink() != "corvane_audio" || state.SinkOfStream("Sine") != "corvane_audio"; },
            time);
    }

    // Kills the watchdog and waits for the program to launch it again.
    void RelaunchWatchDog()
    {
        const int first = WatchDogProcess();
        ASSERT_GT(first, 0);
        ::kill(first, SIGKILL);
        ASSERT_TRUE(SoundServerState::Within(15s, [&] {
            const int relaunched = WatchDogProcess();
            return relaunched > 0 && relaunched != first;
        })) << ProgramOutput();
    }

    inline static const QString kSender = QStringLiteral("corvane-test-second-sender");
};

TEST_P(AudioSyncGiveBackProgramTest, SpeakersAreTheDefaultAgainWithinFiveSecondsOfTheEnd)
{
    const GiveBackCase& c = GetParam();
    std::vector<std::string> launcher;
    if (c.trouble == Trouble::RuntimeFolderFull) {
        std::filesystem::create_directories(RuntimeFolder());
        launcher = WithFullRuntimeFolder(RuntimeFolder());
    } else if (c.trouble == Trouble::StatePathBlocked) {
        std::filesystem::create_directories(StateFile() + "/blocked");
    }
    ASSERT_TRUE(WriteConfiguration([this](rapidjson::Document& config) {
        DemoSettings(config);
        VideoWithRemoteControl(config);
    }));
    ASSERT_TRUE(Start(Command{launcher, {}, {}})) << ProgramOutput();
    RemoteClient client;
    StartAudioSync(client);
    if (HasFatalFailure()) {
        return;
    }
    if (c.trouble == Trouble::StatePathBlocked) {
        EXPECT_FALSE(std::filesystem::is_regular_file(StateFile())) << "the state was written after all";
    }

    switch (c.trouble) {
    case Trouble::StateDamaged:
    case Trouble::StateNamesTheLoopback:
        ASSERT_TRUE(std::filesystem::is_regular_file(StateFile()));
        ScratchFolder::write(StateFile(), c.trouble == Trouble::StateDamaged
                                              ? std::string("\x01\x02 not a state \xff\n", 17)
                                              : "remembered=corvane_audio\nloopback=corvane_audio\nprogram=:1.999\n"
                                                "pid=1\nstarted=1\n");
        RelaunchWatchDog();
        // The relaunched watchdog does not trust the file (it may give the output back for a moment) and
        // takes up the program's sync again when the program repeats its start.
        EXPECT_TRUE(Routed("corvane_audio", kGiveBackLimit)) << Where();
        break;
    case Trouble::SecondSenderLeaves:
    case Trouble::SecondSenderStays:
        StartSecondSender();
        if (c.trouble == Trouble::SecondSenderLeaves) {
            EXPECT_TRUE(StaysOnTheLoopback(1s)) << Where();
            SecondSenderLeaves();
            EXPECT_TRUE(StaysOnTheLoopback(2s)) << "the program still syncs\n" << Where();
        }
        break;
    case Trouble::ToolDuringSync: {
        const auto run = ChildProcess::run({std::string(CORVANE_BINARY_DIR) + "/bin/corvane-audio", "--capture",
                                            "output", "--loopback", "--seconds", "2"},
                                           "", 60s);
        EXPECT_EQ(run.exit_code, 0) << run.output;
        EXPECT_TRUE(StaysOnTheLoopback(2s)) << "the program still syncs\n" << Where();
        break;
    }
    default:
        break;
    }

    auto ended = std::chrono::steady_clock::now();
    if (c.trouble == Trouble::KilledTogether) {
        // Back to back, as a session's end does: the program has no time to launch another watchdog.
        const int watchDog = WatchDogProcess();
        ASSERT_GT(watchDog, 0);
        ::kill(watchDog, SIGKILL);
        program.Kill();
        EXPECT_TRUE(StaysOnTheLoopback(2s)) << "nothing was left to give the output back\n" << Where();
        ended = std::chrono::steady_clock::now();
        ASSERT_TRUE(StartProgram()) << ProgramOutput();
    } else {
        StopAudioSync(client);
        std::printf("%s: the program reported the stop %lld ms after the command\n", c.name,
                    static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                               std::chrono::steady_clock::now() - ended)
                                               .count()));
        if (c.trouble == Trouble::SecondSenderStays) {
            EXPECT_TRUE(StaysOnTheLoopback(2s)) << "the second sender still passes audio through\n" << Where();
            ended = std::chrono::steady_clock::now();
            SecondSenderLeaves();
        }
    }
    const auto limit = c.trouble == Trouble::KilledTogether ? kGiveBackAfterStartLimit : kGiveBackLimit;
    EXPECT_TRUE(Routed("speakers", limit)) << Where() << ProgramOutput();
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - ended);
    std::printf("%s: speakers given back %lld ms after the end\n", c.name, static_cast<long long>(took.count()));
}

INSTANTIATE_TEST_SUITE_P(
    Troubles, AudioSyncGiveBackProgramTest,
    ::testing::Values(GiveBackCase{"RuntimeFolderFull", Trouble::RuntimeFolderFull},
                      GiveBackCase{"StatePathBlocked", Trouble::StatePathBlocked},
                      GiveBackCase{"StateDamaged", Trouble::StateDamaged},
                      GiveBackCase{"StateNamesTheLoopback", Trouble::StateNamesTheLoopback},
                      GiveBackCase{"SecondSenderLeaves", Trouble::SecondSenderLeaves},
                      GiveBackCase{"SecondSenderStays", Trouble::SecondSenderStays},
                      GiveBackCase{"ToolDuringSync", Trouble::ToolDuringSync},
                      GiveBackCase{"KilledTogether", Trouble::KilledTogether}),
    [](const ::testing::TestParamInfo<GiveBackCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace corvane::test
