// The watchdog helper as the program launches it (build/bin/corvane-audio-watchdog), on a private
// session bus and a private sound server. The test's own bus connection plays the program's part.

#include "SoundServerState.h"

#include "Source/AudioCapture/AudioSyncBus.h"
#include "Source/AudioCapture/BusSignalReceiver.h"

#include "common/dbus/PrivateSessionBus.h"
#include "common/files/ScratchFolder.h"
#include "common/pulse/PulseServer.h"
#include "common/qt/EventLoop.h"
#include "common/sim/ChildProcess.h"

#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>

#include <signal.h>

#include <cstdlib>
#include <filesystem>
#include <optional>

namespace corvane::test {
namespace {

using namespace std::chrono_literals;
using AudioCapture::AudioSyncBus;

constexpr auto kGiveBackLimit = 5s;

class AudioSyncWatchDogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        TestQt::EnsureCoreApplication();
        ASSERT_TRUE(bus.Start()) << bus.Output();
        PulseServerOptions options;
        options.sinks = {"speakers", "headphones"};
        options.extraLines = {
            "load-module module-null-sink sink_name=corvane_audio sink_properties=\"device.description="
            "'Corvane Audio' corvane.driver.version=1\" norewinds=1"};
        ASSERT_TRUE(pulse.Start(options));
        std::filesystem::create_directories(scratch / "runtime");
        std::filesystem::permissions(scratch / "runtime", std::filesystem::perms::owner_all);
        SetEnv("DBUS_SESSION_BUS_ADDRESS", bus.Address());
        SetEnv("PULSE_SERVER", pulse.Address());
        SetEnv("XDG_RUNTIME_DIR", scratch / "runtime");
        ConnectProgram();
        speakers = static_cast<unsigned>(state.SinkIndex("speakers"));
        loopback = static_cast<unsigned>(state.SinkIndex("corvane_audio"));
    }

    void TearDown() override
    {
        player.Stop();
        for (auto* process : {&watchDog, &secondWatchDog}) {
            if (process->running()) {
                process->stop(SIGTERM, 5s);
            }
        }
        // One the tool launched is no child of the test's.
        const int launched = AudioSyncBus::ProcessOf(QDBusConnection(kProgram), AudioSyncBus::kWatchDogName);
        if (launched > 0) {
            ::kill(launched, SIGTERM);
            SoundServerState::Within(5s, [&] { return ::kill(launched, 0) != 0; });
        }
        DisconnectProgram();
        for (const auto& [name, value] : savedEnvironment) {
            value ? ::setenv(name.c_str(), value->c_str(), 1) : ::unsetenv(name.c_str());
        }
    }

    void SetEnv(const std::string& name, const std::string& value)
    {
        const char* old = std::getenv(name.c_str());
        savedEnvironment.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
        ::setenv(name.c_str(), value.c_str(), 1);
    }

    // The test's connection, standing for the program's; it hears the watchdog's announcement.
    void ConnectProgram()
    {
        QDBusConnection program = QDBusConnection::connectToBus(QString::fromStdString(bus.Address()), kProgram);
        ASSERT_TRUE(program.isConnected());
        announcements.emplace([this](const QDBusMessage&) { ++announced; });
        program.connect(QString(), AudioSyncBus::kPath, AudioSyncBus::kInterface, AudioSyncBus::kWatchDogStarted,
                        &*announcements, SLOT(OnSignal(QDBusMessage)));
    }

    // The program's connection ends. The connection's bus thread, which holds on to the receiver, tears
    // the connection down after this returns: the receiver goes first, while the connection still
    // stands, so that the thread has let go of it by then.
    void DisconnectProgram()
    {
        announcements.reset();
        QDBusConnection::disconnectFromBus(kProgram);
    }

    bool StartWatchDog(ChildProcess& process)
    {
        const int heard = announced;
        return process.start({std::string(CORVANE_BINARY_DIR) + "/bin/" + AudioSyncBus::kWatchDogExecutable}) &&
               TestQt::RunEventsUntil([&] { return announced > heard; }, 10s);
    }

    void PostStart(unsigned output, unsigned input)
    {
        ASSERT_TRUE(QDBusConnection(kProgram).send(AudioSyncBus::StartAudioSync(output, input)));
    }

    void PostStop() { ASSERT_TRUE(QDBusConnection(kProgram).send(AudioSyncBus::Signal(AudioSyncBus::kStopAudioSync))); }

    void Play()
    {
        ASSERT_TRUE(
            player.Start(pulse, {"Sine", "sine", ""}, pulse.WriteSignal(PulseServer::Signal::Sine, 60.0, 0.5f)));
        ASSERT_TRUE(Holds(5s, [&] { return state.SinkOfStream("Sine") == "speakers"; }));
    }

    // True once the default output is `sink` and the sine plays on it.
    bool Routed(const std::string& sink, std::chrono::milliseconds limit)
    {
        return Holds(limit, [&] { return state.DefaultSink() == sink && state.SinkOfStream("Sine") == sink; });
    }

    // Polls while the test's bus connection keeps receiving.
    static bool Holds(std::chrono::milliseconds limit, const std::function<bool()>& condition)
    {
        return TestQt::RunEventsUntil(condition, limit);
    }

    bool StateFileExists() const { return std::filesystem::exists(scratch / "runtime/Corvane/audio-watchdog.state"); }

    inline static const QString kProgram = QStringLiteral("corvane-test-program");
    inline static const QString kSecond = QStringLiteral("corvane-test-second-program");
    ScratchFolder scratch;
    PrivateSessionBus bus;
    PulseServer pulse;
    SoundServerState state{pulse};
    PulsePlayer player;
    ChildProcess watchDog;
    ChildProcess secondWatchDog;
    int announced = 0;
    // While the program's connection stands.
    std::optional<AudioCapture::BusSignalReceiver> announcements;
    unsigned speakers = 0;
    unsigned loopback = 0;
    std::vector<std::pair<std::string, std::optional<std::string>>> savedEnvironment;
};

TEST_F(AudioSyncWatchDogTest, StartMakesTheLoopbackDeviceTheDefaultWithTheStreamAndStopGivesTheOutputBack)
{
    struct Case {
        const char* name;
        bool routedByHand;  // false: the stream follows the default
    };
    ASSERT_TRUE(StartWatchDog(watchDog)) << watchDog.output();
    for (const Case& c : {Case{"following the default", false}, Case{"routed to the speakers by hand", true}}) {
        SCOPED_TRACE(c.name);
        Play();
        if (c.routedByHand) {
            // Routed while another output was the default, the stream keeps to the speakers.
            ASSERT_EQ(pulse.Pactl({"set-default-sink", "headphones"}).exit_code, 0);
            ASSERT_TRUE(state.MoveStream("Sine", "speakers"));
            ASSERT_EQ(pulse.Pactl({"set-default-sink", "speakers"}).exit_code, 0);
        }
        PostStart(speakers, loopback);
        EXPECT_TRUE(Routed("corvane_audio", kGiveBackLimit))
            << state.DefaultSink() << " " << state.SinkOfStream("Sine");
        EXPECT_TRUE(StateFileExists());
        PostStop();
        EXPECT_TRUE(Routed("speakers", kGiveBackLimit)) << state.DefaultSink() << " " << state.SinkOfStream("Sine");
        EXPECT_FALSE(StateFileExists()) << "nothing is remembered after the output was given back";
        player.Stop();
    }
}

TEST_F(AudioSyncWatchDogTest, StartNamingNoRealOutputKeepsTheRememberedOne)
{
    ASSERT_TRUE(StartWatchDog(watchDog)) << watchDog.output();
    Play();
    PostStart(speakers, loopback);
    ASSERT_TRUE(Routed("corvane_audio", kGiveBackLimit));
    // Neither the loopback device nor a sink that does not exist is the user's output.
    PostStart(loopback, loopback);
    PostStart(77, loopback);
    PostStop();
    EXPECT_TRUE(Routed("speakers", kGiveBackLimit)) << watchDog.output();
}

TEST_F(AudioSyncWatchDogTest, ProgramWhoseBusConnectionEndsGetsTheOutputBack)
{
    ASSERT_TRUE(StartWatchDog(watchDog)) << watchDog.output();
    Play();
    PostStart(speakers, loopback);
    ASSERT_TRUE(Routed("corvane_audio", kGiveBackLimit));
    DisconnectProgram();
    EXPECT_TRUE(Routed("speakers", kGiveBackLimit)) << watchDog.output();
}

TEST_F(AudioSyncWatchDogTest, RestartedWatchDogKeepsTheRememberedOutput)
{
    struct Case {
        const char* name;
        bool programStaysConnected;
    };
    for (const Case& c : {Case{"program still there", true}, Case{"program gone meanwhile", false}}) {
        SCOPED_TRACE(c.name);
        Play();
        ASSERT_TRUE(StartWatchDog(watchDog)) << watchDog.output();
        PostStart(speakers, loopback);
        ASSERT_TRUE(Routed("corvane_audio", kGiveBackLimit));
        watchDog.stop(SIGKILL, 5s);
        if (!c.programStaysConnected) {
            DisconnectProgram();
        }
        ASSERT_TRUE(StateFileExists()) << "the remembered output outlives the watchdog";

        ChildProcess restarted;
        ASSERT_TRUE(restarted.start({std::string(CORVANE_BINARY_DIR) + "/bin/" + AudioSyncBus::kWatchDogExecutable}));
        if (c.programStaysConnected) {
            ASSERT_TRUE(Holds(10s, [&] { return announced >= 2; })) << restarted.output();
            // The remembered output comes back with the program's stop, not before.
            EXPECT_EQ(state.DefaultSink(), "corvane_audio");
            PostStop();
        }
        EXPECT_TRUE(Routed("speakers", kGiveBackLimit)) << restarted.output();
        EXPECT_FALSE(StateFileExists());
        restarted.stop(SIGTERM, 5s);
        player.Stop();
        if (!c.programStaysConnected) {
            ConnectProgram();
        }
        announced = 0;
    }
}

TEST_F(AudioSyncWatchDogTest, SecondWatchDogLeavesAtOnceAndTheFirstKeepsWorking)
{
    ASSERT_TRUE(StartWatchDog(watchDog)) << watchDog.output();
    ASSERT_TRUE(secondWatchDog.start({std::string(CORVANE_BINARY_DIR) + "/bin/" + AudioSyncBus::kWatchDogExecutable}));
    EXPECT_EQ(secondWatchDog.finish(10s), 0) << secondWatchDog.output();
    Play();
    PostStart(speakers, loopback);
    EXPECT_TRUE(Routed("corvane_audio", kGiveBackLimit)) << watchDog.output();
}

// Program and watchdog were killed together: "Corvane Audio" is still the default with the stream in
// it. The next watchdog gives the speakers back at once, whatever its state file holds.
TEST_F(AudioSyncWatchDogTest, StateLeftByAKilledPairIsGivenBackWhenTheNextWatchDogStarts)
{
    struct Case {
        const char* name;
        std::string state;
    };
    const Case cases[] = {
        {"program gone", "remembered=speakers\nloopback=corvane_audio\nprogram=:1.999\npid=1\nstarted=1\n"},
        {"naming the loopback device as the output",
         "remembered=corvane_audio\nloopback=corvane_audio\nprogram=:1.999\npid=1\nstarted=1\n"},
        {"damaged", std::string("\x01\x02 not a state \xff\n", 17)},
        {"naming an output that is gone", "remembered=gone\nloopback=corvane_audio\n"},
    };
    Play();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(pulse.Pactl({"set-default-sink", "corvane_audio"}).exit_code, 0);
        ASSERT_TRUE(state.MoveStream("Sine", "corvane_audio"));
        std::filesystem::create_directories(scratch / "runtime/Corvane");
        ScratchFolder::write(scratch / "runtime/Corvane/audio-watchdog.state", c.state);
        ASSERT_TRUE(StartWatchDog(watchDog)) << watchDog.output();
        EXPECT_TRUE(Routed("speakers", kGiveBackLimit)) << state.DefaultSink() << " " << state.SinkOfStream("Sine");
        EXPECT_FALSE(StateFileExists());
        watchDog.stop(SIGTERM, 5s);
    }
}

// Two programs pass played audio through at once: the output comes back when the last one ends.
TEST_F(AudioSyncWatchDogTest, OutputComesBackWhenTheLastOfTwoSendersEnds)
{
    ASSERT_TRUE(StartWatchDog(watchDog)) << watchDog.output();
    Play();
    // Held by name only: the connection closes as soon as the name is let go.
    ASSERT_TRUE(QDBusConnection::connectToBus(QString::fromStdString(bus.Address()), kSecond).isConnected());
    PostStart(speakers, loopback);
    ASSERT_TRUE(Routed("corvane_audio", kGiveBackLimit));
    // The second names the output it plays on; the user's stays the one remembered.
    ASSERT_TRUE(QDBusConnection(kSecond).send(
        AudioSyncBus::StartAudioSync(static_cast<unsigned>(state.SinkIndex("headphones")), loopback)));
    PostStop();
    EXPECT_FALSE(Holds(1s, [&] { return state.DefaultSink() != "corvane_audio"; })) << "the second still syncs";
    QDBusConnection::disconnectFromBus(kSecond);
    EXPECT_TRUE(Routed("speakers", kGiveBackLimit)) << state.DefaultSink() << " " << state.SinkOfStream("Sine");
}

// The developer tool captures played audio the way the program does: its capture method launches the
// watchdog, which makes the loopback device the default while the tool listens and gives it back after.
TEST_F(AudioSyncWatchDogTest, ToolCaptureThroughTheLoopbackDeviceHearsThePlayingApplication)
{
    Play();
    const auto run = ChildProcess::run(
        {std::string(CORVANE_BINARY_DIR) + "/bin/corvane-audio", "--capture", "output", "--loopback", "--seconds", "2"},
        "", 30s);
    ASSERT_EQ(run.exit_code, 0) << run.output;
    const auto at = run.output.find("level: rms ");
    ASSERT_NE(at, std::string::npos) << run.output;
    EXPECT_GT(std::strtod(run.output.c_str() + at + 11, nullptr), -20.0) << run.output;
    EXPECT_TRUE(Routed("speakers", kGiveBackLimit)) << state.DefaultSink() << " " << state.SinkOfStream("Sine");
}

}  // namespace
}  // namespace corvane::test
