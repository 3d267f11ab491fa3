// Audio sync of played audio in the running program (build/bin/Corvane), as a fresh installation does
// it (the output's monitor, nothing loaded) and with the loopback device "Corvane Audio" loaded: an
// application plays a sine on the speakers, the user starts and stops the sync through the remote
// control, and the test watches the sound server as the user would hear it.

#include "SoundServerState.h"

#include "Source/AudioCapture/AudioSyncBus.h"

#include "common/program/ProgramRigTest.h"
#include "common/qt/EventLoop.h"

#include <gtest/gtest.h>

#include <QDBusConnection>

#include <signal.h>
#include <sys/wait.h>

namespace corvane::test {
namespace {

using AudioCapture::AudioSyncBus;
using namespace std::chrono_literals;

constexpr auto kGiveBackLimit = 5s;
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
        ASSERT_TRUE(StartProgram()) << ProgramOutput();
    }

    void TearDown() override
    {
        player.Stop();
        ProgramRigTest::TearDown();
        // The watchdog outlives the program by design; it leaves with the test's bus, but not later than here.
        const int watchDog = WatchDogProcess();
        if (watchDog > 0) {
            ::kill(watchDog, SIGTERM);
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

}  // namespace
}  // namespace corvane::test
