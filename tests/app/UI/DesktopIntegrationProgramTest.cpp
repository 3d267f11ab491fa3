// The running program among the desktop's own events, driven from outside: usage statistics
// named at the analytics peer, the login manager's sleep, power-off, lock and unlock, a second
// start, all on build/bin/Corvane (see ProgramRig.h for the rig).

#include "common/app/ForegroundWindow.h"
#include "common/app/ProgramAnalyticsPeer.h"
#include "common/dbus/NotificationService.h"
#include "common/program/ProgramRigTest.h"
#include "common/qt/EventLoop.h"
#include "common/wait/SanitizerPace.h"
#include "tools/online-peer/OnlinePeer.h"

#include <gtest/gtest.h>

#include <rapidjson/document.h>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>

#include <linux/netlink.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;
using corvane::test::FocusOf;
using corvane::test::ForegroundWindow;
using corvane::test::NotificationService;
using corvane::test::ProgramRigTest;
using corvane::test::ProgramStatus;
using corvane::test::RemoteClient;

bool IsState(const ProgramStatus& status, const char* state) {
    return status.state == state;
}

// The properties of every "syncing_stop" event the analytics peer received.
std::vector<rapidjson::Document> SyncStops(const corvane::peer::OnlinePeer& peer) {
    std::vector<rapidjson::Document> stops;
    for (const auto& event : corvane::test::AnalyticsEventsOfType(peer, "syncing_stop")) {
        rapidjson::Document properties;
        properties.CopyFrom(event["event_properties"], properties.GetAllocator());
        stops.push_back(std::move(properties));
    }
    return stops;
}

// ---- usage statistics ----

struct UsageCase {
    const char* name;
    const char* executable;  // the program in front, by its file name
    const char* title;
    const char* appName;     // what syncing_stop must name
    const char* environment;
    bool drm;                // the protected-content warning is shown
};

// The case's name in test listings.
void PrintTo(const UsageCase& usage, std::ostream* out) {
    *out << usage.name;
}

class UsageStatisticsProgramTest : public ProgramRigTest, public ::testing::WithParamInterface<UsageCase> {
protected:
    bool RunsUnderThreadSanitizer() const override { return true; }

    void SetUp() override {
        ProgramRigTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        peer = StartAnalyticsPeer(*this);
        ASSERT_TRUE(peer);
    }

    std::unique_ptr<corvane::peer::OnlinePeer> peer;
};

TEST_P(UsageStatisticsProgramTest, TheSessionStopNamesTheApplicationInFront) {
    const UsageCase& usage = GetParam();
    ForegroundWindow window;
    ASSERT_TRUE(window.Open(scratch / "apps", usage.executable, usage.title));
    ASSERT_TRUE(StartProgram()) << ProgramOutput();
    RemoteClient client;
    size_t next = 0;
    ASSERT_TRUE(StartVideoSession(client, next)) << ProgramOutput();
    // The application in front is sampled on every 30th tick of the update pump, about once a second
    // while the pump keeps its pace; on a loaded machine it can stall for seconds.
    if (usage.drm) {
        // The warning comes with the first sample that finds the protected stream in front.
        ASSERT_TRUE(WaitForLog("potentially protected content", 60s)) << ProgramOutput();
    } else {
        // Nothing outside shows a sample of an application without protection: the window stays in
        // front for a dozen samples at the pump's pace, enough for one on a machine loaded four times over.
        TestQt::RunEventsUntil([] { return false; }, 12s);
    }
    client.Send(R"({"command":"stop_sync"})");
    ASSERT_TRUE(WaitForStatus(client, next, [](const ProgramStatus& s) { return IsState(s, "bridge_connected"); }))
        << ProgramOutput();

    ASSERT_TRUE(TestQt::RunEventsUntil([&] { return !SyncStops(*peer).empty(); }, 30s)) << ProgramOutput();
    const auto stops = SyncStops(*peer);
    const auto& stop = stops.back();
    EXPECT_EQ(std::string(stop["app_name"].GetString()), usage.appName);
    EXPECT_EQ(std::string(stop["app_environment"].GetString()), usage.environment);
    EXPECT_EQ(std::string(stop["mode"].GetString()), "video");
    EXPECT_EQ(stop["drm"].GetBool(), usage.drm);
    EXPECT_EQ(ProgramLog().find("potentially protected content") != std::string::npos, usage.drm) << ProgramLog();
}

INSTANTIATE_TEST_SUITE_P(
    InFront, UsageStatisticsProgramTest,
    ::testing::Values(UsageCase{"PlayerWithoutProtection", "vlc", "holiday.mkv - VLC media player", "VLC", "Native", false},
                      UsageCase{"BrowserPlayingAProtectedStream", "google-chrome", "Netflix - Google Chrome", "Netflix",
                                "Chrome", true}),
    [](const ::testing::TestParamInfo<UsageCase>& info) { return std::string(info.param.name); });

// ---- the login manager ----

using DesktopEventsProgramTest = ProgramRigTest;

// The request that ends the stream and frees the area: PUT {"action":"stop"} on the entertainment
// configuration. Its time on the monotonic clock, or -1 when the simulator saw none.
int64_t AreaReleaseTime(corvane::test::BridgeSimProcess& simulator) {
    rapidjson::Document log;
    log.Parse(simulator.control("GET", "/control/requests").body.c_str());
    if (log.HasParseError() || !log.IsArray()) return -1;
    for (const auto& request : log.GetArray()) {
        const std::string path = request["path"].GetString();
        const std::string body = request.HasMember("body") ? request["body"].GetString() : "";
        if (std::string(request["method"].GetString()) == "PUT" &&
            path.find("entertainment_configuration") != std::string::npos &&
            body.find(R"("action":"stop")") != std::string::npos) {
            return request["monotonic_ms"].GetInt64();
        }
    }
    return -1;
}

TEST_F(DesktopEventsProgramTest, SleepReleasesTheAreaBeforeTheInhibitorAndWakeResumes) {
    ASSERT_TRUE(StartProgram()) << ProgramOutput();
    RemoteClient client;
    size_t next = 0;
    ASSERT_TRUE(StartVideoSession(client, next)) << ProgramOutput();
    simulator->control("DELETE", "/control/requests");
    const int taken = logind->InhibitorsTaken();
    ASSERT_GE(taken, 1) << "the program holds the sleep back";
    ASSERT_EQ(logind->InhibitorsReleased(), 0);
    // The bridge answers the area's stop a second after it came: the sleep waits for the answer.
    constexpr int64_t stopAnswerDelayMs = 1000;
    ASSERT_EQ(simulator
                  ->control("POST", "/control/faults",
                            R"({"method":"PUT","path":"/vorn/v2/resource/entertainment_configuration/*","delay_ms":)" +
                                std::to_string(stopAnswerDelayMs) + "}")
                  .status,
              200);

    logind->PrepareForSleep(true);
    ASSERT_TRUE(TestQt::RunEventsUntil([&] { return logind->InhibitorsReleased() == taken; }, 15s)) << ProgramOutput();
    EXPECT_TRUE(WaitForLog("Suspending: pause streaming...\n", 5s)) << ProgramOutput();
    const int64_t stopReceived = AreaReleaseTime(*simulator);
    ASSERT_GE(stopReceived, 0) << simulator->control("GET", "/control/requests").body;
    const auto times = logind->InhibitorReleaseTimes();
    std::printf("the sleep was let go %lld ms after the area's stop came (answered %lld ms after it came)\n",
                static_cast<long long>(*std::max_element(times.begin(), times.end()) - stopReceived),
                static_cast<long long>(stopAnswerDelayMs));
    for (int index = 0; index < taken; ++index) {
        EXPECT_LE(stopReceived + stopAnswerDelayMs, times[static_cast<size_t>(index)])
            << "inhibitor " << index << " let go before the bridge answered the area's stop";
    }
    simulator->control("DELETE", "/control/faults");

    logind->PrepareForSleep(false);
    EXPECT_TRUE(TestQt::RunEventsUntil([&] { return logind->InhibitorsTaken() >= 2 * taken; }, 10s))
        << "awake again, the sleep is held back again";
    EXPECT_TRUE(WaitForLog("Resuming: resume streaming...\n", 15s)) << ProgramOutput();
    EXPECT_TRUE(WaitForStatus(client, next, [](const ProgramStatus& s) { return IsState(s, "syncing"); }, 30s))
        << ProgramOutput();
}

TEST_F(DesktopEventsProgramTest, LockStopsTheVideoSessionAndUnlockResumesIt) {
    ASSERT_TRUE(StartProgram()) << ProgramOutput();
    RemoteClient client;
    size_t next = 0;
    ASSERT_TRUE(StartVideoSession(client, next)) << ProgramOutput();

    logind->LockSession();
    ASSERT_TRUE(WaitForLog("Session lock: suspend streaming...\n", 10s)) << ProgramOutput();
    ASSERT_TRUE(WaitForStatus(client, next, [](const ProgramStatus& s) { return IsState(s, "bridge_connected"); }))
        << ProgramOutput();

    logind->UnlockSession();
    // The session comes back five seconds after the unlock.
    ASSERT_TRUE(WaitForLog("Session unlock: resume streaming...\n", 20s)) << ProgramOutput();
    ASSERT_TRUE(WaitForStatus(client, next, [](const ProgramStatus& s) { return IsState(s, "syncing"); }))
        << ProgramOutput();
    simulator->control("DELETE", "/control/frames");
    EXPECT_TRUE(FramesArrive()) << ProgramOutput();
}

TEST_F(DesktopEventsProgramTest, PowerOffQuitsTheProgramButACalledOffShutDownDoesNot) {
    ASSERT_TRUE(StartProgram()) << ProgramOutput();
    RemoteClient client;
    ASSERT_TRUE(Connect(client)) << ProgramOutput();

    logind->PrepareForShutdown(false);
    EXPECT_FALSE(program.WaitForExit(2s).has_value()) << ProgramOutput();

    logind->PrepareForShutdown(true);
    const auto exitCode = program.WaitForExit(30s);
    ASSERT_TRUE(exitCode.has_value()) << "the program did not quit on power-off\n" << ProgramOutput();
    EXPECT_EQ(*exitCode, 0) << ProgramOutput();
}

// ---- graphics devices ----

// Sends a message to the kernel's device-event group, as the kernel does for a device change
// (root may send there). The program shares the test's network namespace, where it arrives.
bool SendDeviceEvent(const std::string& message) {
    const int fd = ::socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC, NETLINK_KOBJECT_UEVENT);
    if (fd < 0) return false;
    sockaddr_nl to{};
    to.nl_family = AF_NETLINK;
    to.nl_groups = 1;
    const bool sent = ::sendto(fd, message.data(), message.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to) ==
                      static_cast<ssize_t>(message.size());
    ::close(fd);
    return sent;
}

std::string DeviceEvent(const std::string& subsystem, const std::string& devicePath) {
    using namespace std::string_literals;
    return "change@"s + devicePath + "\0ACTION=change\0DEVPATH="s + devicePath + "\0SUBSYSTEM="s + subsystem +
           "\0SEQNUM=4711\0"s;
}

TEST_F(DesktopEventsProgramTest, AGraphicsDeviceEventReachesTheRunningProgram) {
    ASSERT_TRUE(StartProgram()) << ProgramOutput();
    RemoteClient client;
    ASSERT_TRUE(Connect(client)) << ProgramOutput();

    ASSERT_TRUE(SendDeviceEvent(DeviceEvent("usb", "/devices/pci0000:00/0000:00:14.0/usb1/1-1")));
    ASSERT_TRUE(SendDeviceEvent(DeviceEvent("drm", "/devices/pci0000:00/0000:00:02.0/drm/card1")));
    ASSERT_TRUE(WaitForLog("Graphics devices changed (/devices/pci0000:00/0000:00:02.0/drm/card1)\n", 10s))
        << ProgramOutput();
    EXPECT_EQ(ProgramLog().find("usb1"), std::string::npos) << "only graphics devices count";
    EXPECT_TRUE(program.Running());
}

// ---- one program per user ----

TEST_F(DesktopEventsProgramTest, ASecondStartEndsWithMinusOneAndBringsTheRunningWindowForward) {
    ASSERT_TRUE(StartProgram()) << ProgramOutput();
    ASSERT_TRUE(WaitForMainInitialisation()) << ProgramOutput();
    const std::string firstPid = std::to_string(program.Pid());
    // Another program has the focus first.
    ForegroundWindow other;
    ASSERT_TRUE(other.Open(scratch / "apps", "vlc", "clip.mkv"));
    ASSERT_EQ(display.run({"xdotool", "windowfocus", "--sync", other.WindowId()}), 0);
    ASSERT_NE(FocusOf(display).pid, firstPid);

    corvane::test::ProgramProcess second;
    ASSERT_TRUE(second.Start({ProgramBinary()}, scratch / "second.out"));
    const auto exitCode = second.WaitForExit(60s);
    const std::string secondOutput = corvane::test::ScratchFolder::read(scratch / "second.out");
    ASSERT_TRUE(exitCode.has_value()) << secondOutput;
    EXPECT_EQ(*exitCode, 255) << "main's -1 as the process's exit status\n" << secondOutput;
    EXPECT_NE(secondOutput.find("App is already running, exiting...\n"), std::string::npos) << secondOutput;

    EXPECT_TRUE(TestQt::RunEventsUntil([&] { return FocusOf(display).pid == firstPid; },
                                       10s * corvane::test::kSanitizerWaitFactor))
        << "focus is on window " << FocusOf(display).window << " of process " << FocusOf(display).pid << "\n"
        << ProgramOutput();
    EXPECT_TRUE(program.Running());
}

// ---- restart ----

// The arguments of every process whose program path is `path`, by process id.
std::vector<std::pair<pid_t, std::vector<std::string>>> ProcessesOf(const std::string& path) {
    std::vector<std::pair<pid_t, std::vector<std::string>>> found;
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        const std::string name = entry.path().filename();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        std::vector<std::string> arguments;
        std::string argument;
        std::ifstream cmdline(entry.path() / "cmdline", std::ios::binary);
        while (std::getline(cmdline, argument, '\0')) arguments.push_back(argument);
        if (!arguments.empty() && arguments.front() == path) {
            found.emplace_back(static_cast<pid_t>(std::stol(name)), std::vector<std::string>(arguments.begin() + 1, arguments.end()));
        }
    }
    return found;
}

TEST_F(DesktopEventsProgramTest, RestartRelaunchesTheProgramWithItsSwitchesInOrder) {
    // The program under a name of this test's own: the relaunch waits until no process of that
    // name is left, and other tests may run the program meanwhile.
    const std::string link = scratch / ("CorvRst" + std::to_string(::getpid() % 100000));
    std::filesystem::create_symlink(ProgramBinary(), link);
    ASSERT_TRUE(StartProgram({"-silent", "-test"}, link)) << ProgramOutput();
    ASSERT_TRUE(WaitForMainInitialisation()) << ProgramOutput();
    // Started silently, the window comes forward when the program is activated from outside.
    corvane::test::ProgramProcess second;
    ASSERT_TRUE(second.Start({ProgramBinary()}, scratch / "second.out"));
    ASSERT_TRUE(second.WaitForExit(60s).has_value());
    std::string window;
    ASSERT_TRUE(TestQt::RunEventsUntil([&] { return !(window = MainWindow()).empty(); }, 20s))
        << ProgramOutput();

    // Settings (the window widens for them), General preferences, the language list, another
    // language: the program asks for a restart, and "Restart now" restarts it.
    const auto clickAt = [&](int x, int y) {
        return display.run({"xdotool", "mousemove", "--window", window, std::to_string(x), std::to_string(y), "click", "1"}) == 0;
    };
    // The window may still be busy drawing itself for the first time: the click is repeated.
    ASSERT_TRUE(TestQt::RunEventsUntil(
        [&] { return clickAt(365, 63) && TestQt::RunEventsUntil([&] { return GeometryOf(window).width > 472; }, 2s); }, 30s))
        << "the settings did not open";
    struct Click {
        const char* what;
        int x;
        int y;
    };
    const Click clicks[] = {{"General preferences", 167, 366}, {"the language list", 798, 165}, {"English", 737, 239},
                            {"Restart now", 435, 395}};
    for (const Click& click : clicks) {
        TestQt::RunEventsUntil([] { return false; }, 2s);
        ASSERT_TRUE(clickAt(click.x, click.y)) << click.what;
    }
    const auto exitCode = program.WaitForExit(30s);
    ASSERT_TRUE(exitCode.has_value()) << "the program did not quit for the restart\n" << ProgramOutput();
    EXPECT_EQ(*exitCode, 0) << ProgramOutput();

    std::vector<std::pair<pid_t, std::vector<std::string>>> relaunched;
    EXPECT_TRUE(TestQt::RunEventsUntil([&] { return !(relaunched = ProcessesOf(link)).empty(); }, 20s))
        << ProgramOutput();
    for (const auto& [pid, arguments] : relaunched) {
        EXPECT_EQ(arguments, (std::vector<std::string>{"-silent", "-test"}));
        ::kill(pid, SIGTERM);
    }
    EXPECT_TRUE(TestQt::RunEventsUntil([&] { return ProcessesOf(link).empty(); }, 30s)) << "the relaunched program did not quit";
}


// ---- a name holder that does not answer ----

enum class Holder { AnotherProcess, HungCorvane };

struct HolderCase {
    const char* name;
    Holder holder;
    int language;  // App/Language
    // What the start says, up to the first command: %1 the holder's process id, %2 its command.
    const char* summary;
    const char* said;
};

constexpr const char* kEnglishSummary = "Corvane cannot start";
constexpr const char* kEnglishSaid =
    "Corvane cannot start: process %1 (%2) holds the name com.dravlen.Corvane on the session bus and does not "
    "answer. End it with \"kill %1\"";

void PrintTo(const HolderCase& c, std::ostream* out) {
    *out << c.name;
}

class NameHolderProgramTest : public ProgramRigTest, public ::testing::WithParamInterface<HolderCase> {
protected:
    void EditConfiguration(rapidjson::Document& config) override {
        config["App"]["Language"].SetInt(GetParam().language);
    }
    void TearDown() override {
        if (program.Pid() > 0) ::kill(program.Pid(), SIGCONT);
        if (squatter.isConnected()) QDBusConnection::disconnectFromBus(kSquatter);
        ProgramRigTest::TearDown();
    }

    inline static const QString kSquatter = QStringLiteral("corvane-test-squatter");
    QDBusConnection squatter{kSquatter};
};

TEST_P(NameHolderProgramTest, AStartSaysWhoHoldsTheNameAndHowToEndItThenExits255) {
    NotificationService notifications;
    ASSERT_TRUE(notifications.Start(sessionBus->Address()));
    int holder = -1;
    std::string command;
    if (GetParam().holder == Holder::AnotherProcess) {
        squatter = QDBusConnection::connectToBus(QString::fromStdString(sessionBus->Address()), kSquatter);
        ASSERT_TRUE(squatter.registerService(QStringLiteral("com.dravlen.Corvane")));
        holder = static_cast<int>(::getpid());
        command = corvane::test::ScratchFolder::read("/proc/self/comm");
    } else {
        ASSERT_TRUE(StartProgram()) << ProgramOutput();
        ASSERT_TRUE(WaitForMainInitialisation()) << ProgramOutput();
        holder = program.Pid();
        ASSERT_EQ(::kill(holder, SIGSTOP), 0);
        command = "Corvane\n";
    }
    command.pop_back();

    corvane::test::ProgramProcess second;
    ASSERT_TRUE(second.Start({ProgramBinary()}, scratch / "second.out"));
    const auto exitCode = second.WaitForExit(60s);
    const std::string secondOutput = corvane::test::ScratchFolder::read(scratch / "second.out");
    ASSERT_TRUE(exitCode.has_value()) << secondOutput;
    EXPECT_EQ(*exitCode, 255) << secondOutput;
    const std::string said =
        QString::fromUtf8(GetParam().said).arg(QString::number(holder), QString::fromStdString(command)).toStdString();
    EXPECT_NE(secondOutput.find(said), std::string::npos) << said << "\n" << secondOutput;
    ASSERT_EQ(notifications.shown.size(), 1u) << secondOutput;
    EXPECT_NE(notifications.shown.front().find(std::string(GetParam().summary) + ": " + said), std::string::npos)
        << notifications.shown.front();
}

INSTANTIATE_TEST_SUITE_P(
    Holders, NameHolderProgramTest,
    ::testing::Values(HolderCase{"AnotherProcess", Holder::AnotherProcess, 0, kEnglishSummary, kEnglishSaid},
                      HolderCase{"HungCorvane", Holder::HungCorvane, 0, kEnglishSummary, kEnglishSaid},
                      // The user's language: the German catalogue's words.
                      HolderCase{"HungCorvaneInGerman", Holder::HungCorvane, 2, "Corvane kann nicht starten",
                                 "Corvane kann nicht starten: Prozess %1 (%2) belegt den Namen com.dravlen.Corvane "
                                 "auf dem Sitzungsbus und antwortet nicht. Beende ihn mit \"kill %1\""}),
    [](const ::testing::TestParamInfo<HolderCase>& info) { return std::string(info.param.name); });

}  // namespace
