// How the running program ends when it is told to (a quit, a hang-up, the end of a login session)
// while its workers still talk to the bridge, and when its display goes away under it (a logout
// that ends the X server first): build/bin/Corvane in the program rig (see ProgramRig.h), observed
// at the bridge simulator.

#include "common/program/ProgramRigTest.h"
#include "common/qt/EventLoop.h"
#include "common/wait/SanitizerPace.h"

#include <gtest/gtest.h>

#include <rapidjson/document.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

namespace corvane::test {
namespace {

using namespace std::chrono_literals;

class SessionEndProgramTest : public ProgramWithoutBusesTest {
protected:
    bool AnAreaStreams() const {
        return simulator->control("GET", "/control/state").body.find("\"active\":true") != std::string::npos;
    }

    // The requests of this method and path that the simulator has received, also those it still holds.
    int RequestsTo(const std::string& method, const std::string& path) const {
        rapidjson::Document requests;
        requests.Parse(simulator->control("GET", "/control/requests").body.c_str());
        int count = 0;
        if (requests.HasParseError() || !requests.IsArray()) return count;
        for (const auto& request : requests.GetArray()) {
            if (request.HasMember("method") && request.HasMember("path") && request["method"] == method.c_str() &&
                request["path"] == path.c_str())
                ++count;
        }
        return count;
    }

    // The push-link requests (POST /api/) the simulator has received.
    int PushLinkRequests() const { return RequestsTo("POST", "/api/"); }

    bool LeftACrash() const { return std::filesystem::exists(DataFile("crash")); }
};

// A quit while the program waits for the link button: its flow's worker sends a push-link request
// every second, and each one is held at the bridge for a while, so the quit finds a request in
// flight or about to start. Each row quits at another offset within that cycle, several times: the
// program ends with 0 and without a crash report every time.
class QuitWhilePushLinkProgramTest : public SessionEndProgramTest,
                                     public ::testing::WithParamInterface<std::chrono::milliseconds> {};

TEST_P(QuitWhilePushLinkProgramTest, EndsWithZeroAndNoCrash) {
    constexpr int kRounds = 3;
    simulator->control("DELETE", "/control/linkbutton");
    ASSERT_EQ(simulator->control("POST", "/control/faults", R"({"method":"POST","path":"/api/","delay_ms":400})").status,
              200);
    for (int round = 1; round <= kRounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        simulator->control("DELETE", "/control/requests");
        ASSERT_TRUE(StartProgram()) << ProgramOutput();
        ASSERT_TRUE(WaitUntil([&] { return PushLinkRequests() >= 2; }, 60s * kSanitizerWaitFactor))
            << "the program does not wait for the link button\n"
            << ProgramOutput();
        const int seen = PushLinkRequests();
        ASSERT_TRUE(WaitUntil([&] { return PushLinkRequests() > seen; }, 10s * kSanitizerWaitFactor))
            << ProgramOutput();
        std::this_thread::sleep_for(GetParam());
        EXPECT_EQ(program.Stop(), 0) << ProgramOutput();
        EXPECT_FALSE(LeftACrash()) << ProgramOutput();
        if (HasFailure()) break;
    }
}

INSTANTIATE_TEST_SUITE_P(QuitOffsets, QuitWhilePushLinkProgramTest,
                         ::testing::Values(0ms, 200ms, 400ms, 600ms, 900ms, 1200ms),
                         [](const ::testing::TestParamInfo<std::chrono::milliseconds>& info) {
                             return std::to_string(info.param.count()) + "msAfterARequest";
                         });

// The desktop ends a second after the quit (a logout): the X server and the sound server go while
// the program may still be ending. Whichever comes first, the quit or the loss of the display, the
// program ends its session and leaves no crash report.
TEST_F(SessionEndProgramTest, QuitWithTheDesktopEndingASecondLaterLeavesNoCrash) {
    simulator->control("DELETE", "/control/linkbutton");
    ASSERT_EQ(simulator->control("POST", "/control/faults", R"({"method":"POST","path":"/api/","delay_ms":400})").status,
              200);
    ASSERT_TRUE(StartProgram()) << ProgramOutput();
    ASSERT_TRUE(WaitUntil([&] { return PushLinkRequests() >= 2; }, 60s * kSanitizerWaitFactor)) << ProgramOutput();
    ASSERT_EQ(::kill(program.Pid(), SIGTERM), 0);
    std::this_thread::sleep_for(1s);
    display.stop();
    pulse.Kill();
    const auto exitCode = program.WaitForExit(30s * kSanitizerWaitFactor);
    ASSERT_TRUE(exitCode.has_value()) << ProgramOutput();
    // 0 after the quit, 1 when Qt ended the process on losing its display; never a signal.
    EXPECT_TRUE(*exitCode == 0 || *exitCode == 1) << *exitCode << "\n" << ProgramOutput();
    EXPECT_FALSE(LeftACrash()) << ProgramOutput();
}

// Quit signals while Video syncs, as a terminal's hang-up or the end of a login session sends them
// (a session scope sends SIGTERM and then SIGHUP, at once or a moment later): the program ends its
// session (the area is released at the bridge), leaves no crash report and exits as after SIGTERM.
struct QuitSignals {
    std::string name;
    std::vector<int> signalNumbers;
    std::chrono::milliseconds gap;  // between one signal and the next
};

void PrintTo(const QuitSignals& quitSignals, std::ostream* out) {
    *out << quitSignals.name;
}

class QuitSignalsProgramTest : public SessionEndProgramTest, public ::testing::WithParamInterface<QuitSignals> {};

TEST_P(QuitSignalsProgramTest, EndTheSessionAndExitAsAQuit) {
    ASSERT_TRUE(StartProgram({"-swr"})) << ProgramOutput();
    RemoteClient client;
    size_t next = 0;
    ASSERT_TRUE(StartVideoSession(client, next)) << ProgramOutput();
    ASSERT_TRUE(AnAreaStreams());

    for (size_t i = 0; i < GetParam().signalNumbers.size(); ++i) {
        if (i > 0)
            std::this_thread::sleep_for(GetParam().gap);
        ASSERT_EQ(::kill(program.Pid(), GetParam().signalNumbers[i]), 0);
    }
    EXPECT_TRUE(TestQt::RunEventsUntil([&] { return !AnAreaStreams(); }, 5s * kSanitizerWaitFactor))
        << simulator->control("GET", "/control/state").body << "\n"
        << ProgramOutput();
    const auto exitCode = program.WaitForExit(30s * kSanitizerWaitFactor);
    ASSERT_TRUE(exitCode.has_value()) << ProgramOutput();
    EXPECT_EQ(*exitCode, 0) << ProgramOutput();
    EXPECT_FALSE(LeftACrash()) << ProgramOutput();
}

INSTANTIATE_TEST_SUITE_P(Orders, QuitSignalsProgramTest,
                         ::testing::Values(QuitSignals{"HangUp", {SIGHUP}, 0ms},
                                           QuitSignals{"TerminateAndHangUpTogether", {SIGTERM, SIGHUP}, 0ms},
                                           QuitSignals{"HangUp50msAfterTerminate", {SIGTERM, SIGHUP}, 50ms}),
                         [](const ::testing::TestParamInfo<QuitSignals>& info) { return info.param.name; });

// Started with the hang-up ignored (nohup), the program keeps it ignored: closing the terminal it
// was started from leaves it syncing, while SIGTERM still ends it as a quit.
bool HangUpIgnored(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("SigIgn:", 0) == 0) return (std::stoull(line.substr(7), nullptr, 16) >> (SIGHUP - 1)) & 1;
    }
    return false;
}

TEST_F(SessionEndProgramTest, AHangUpIgnoredAtStartStaysIgnoredWhileTerminateStillQuits) {
    ASSERT_TRUE(StartProgram(Command{{"nohup"}, {}, {"-swr"}})) << ProgramOutput();
    RemoteClient client;
    size_t next = 0;
    ASSERT_TRUE(StartVideoSession(client, next)) << ProgramOutput();
    EXPECT_TRUE(HangUpIgnored(program.Pid())) << "the program caught the hang-up it was started without";

    const auto syncing = ParseProgramStatus(client.messages.back());
    ASSERT_TRUE(syncing.has_value());
    ASSERT_EQ(::kill(program.Pid(), SIGHUP), 0);
    // A brightness step answered after the hang-up: the GUI thread has run past it.
    const int step = syncing->bri <= 50 ? 10 : -10;
    client.Send(R"({"command":"inc_bri","data":{"step":)" + std::to_string(step) + "}}");
    EXPECT_TRUE(WaitForStatus(client, next, [&](const ProgramStatus& status) { return status.bri != syncing->bri; }))
        << ProgramOutput();
    EXPECT_TRUE(program.Running()) << ProgramOutput();
    EXPECT_TRUE(AnAreaStreams()) << ProgramOutput();

    ASSERT_EQ(::kill(program.Pid(), SIGTERM), 0);
    EXPECT_TRUE(TestQt::RunEventsUntil([&] { return !AnAreaStreams(); }, 5s * kSanitizerWaitFactor))
        << ProgramOutput();
    const auto exitCode = program.WaitForExit(30s * kSanitizerWaitFactor);
    ASSERT_TRUE(exitCode.has_value()) << ProgramOutput();
    EXPECT_EQ(*exitCode, 0) << ProgramOutput();
}

// A bridge that stops answering: requests are held at the bridge without an answer (the
// simulator's "hang"). SIGTERM still ends the program within seconds, with 0 and without a crash
// report. Where the release of the area is held, the log says that it could not be released; where
// only the connection check is held, the session ends as usual; where the start of the area is
// held, no session begins, and the stop that follows the start given up is held too.
enum class Held { AreaStop, ConnectionCheck, AreaStart, Everything };

struct SilentBridgeRequest {
    std::string name;
    Held held;
    std::string method;  // empty: every method
    std::string path;
};

void PrintTo(const SilentBridgeRequest& request, std::ostream* out) {
    *out << request.name;
}

class QuitWithASilentBridgeProgramTest : public SessionEndProgramTest,
                                         public ::testing::WithParamInterface<SilentBridgeRequest> {
protected:
    // The fault holds every request it matches; its count goes down with each one, which tells
    // the test that a request is held (a request that came just before the fault may be, too).
    static constexpr int kHoldCount = 1000000;

    bool Hang(const SilentBridgeRequest& silent) const {
        const std::string fault = R"({"method":")" + silent.method + R"(","path":")" + silent.path +
                                  R"(","action":"hang","count":)" + std::to_string(kHoldCount) + "}";
        return simulator->control("POST", "/control/faults", fault).status == 200;
    }

    int HeldRequests() const {
        rapidjson::Document faults;
        faults.Parse(simulator->control("GET", "/control/faults").body.c_str());
        if (faults.HasParseError() || !faults.IsArray() || faults.Empty() || !faults[0].HasMember("count")) return 0;
        return kHoldCount - faults[0]["count"].GetInt();
    }

    // Brings the program to the moment of the quit: syncing with the request held, or waiting for it.
    void QuitWhenHeld(const SilentBridgeRequest& silent, RemoteClient& client, size_t& next) {
        if (silent.held == Held::AreaStart) {
            ASSERT_TRUE(ConnectWithTheBridgeUp(client, next)) << ProgramOutput();
            ASSERT_TRUE(Hang(silent));
            client.Send(R"({"command":"start_sync","data":{"mode":"video"}})");
            ASSERT_TRUE(WaitUntil([&] { return HeldRequests() > 0; }, 30s * kSanitizerWaitFactor)) << ProgramOutput();
            return;
        }
        ASSERT_TRUE(StartVideoSession(client, next)) << ProgramOutput();
        ASSERT_TRUE(Hang(silent));
        if (silent.held == Held::ConnectionCheck) {
            // The program checks the connection every 15 s, and at once when its session has started:
            // quit while a check is held.
            ASSERT_TRUE(WaitUntil([&] { return HeldRequests() > 0; }, 30s * kSanitizerWaitFactor)) << ProgramOutput();
        }
    }
};

TEST_P(QuitWithASilentBridgeProgramTest, EndsWithinSeconds) {
    const SilentBridgeRequest& silent = GetParam();
    ASSERT_TRUE(StartProgram({"-swr"})) << ProgramOutput();
    RemoteClient client;
    size_t next = 0;
    QuitWhenHeld(silent, client, next);
    if (HasFatalFailure()) return;

    const auto quit = std::chrono::steady_clock::now();
    ASSERT_EQ(::kill(program.Pid(), SIGTERM), 0);
    const auto exitCode = program.WaitForExit(10s * kSanitizerWaitFactor);
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - quit);
    std::printf("the program %s %lld ms after SIGTERM\n", exitCode ? "ended" : "still ran",
                static_cast<long long>(took.count()));
    if (!exitCode) {
        program.Kill();
        FAIL() << "the quit waits for the bridge\n" << ProgramOutput();
    }
    EXPECT_EQ(*exitCode, 0) << ProgramOutput();
    EXPECT_FALSE(LeftACrash()) << ProgramOutput();
    const bool releaseHeld = silent.held != Held::ConnectionCheck;
    const std::string notReleased =
        "The entertainment area could not be released: the bridge did not answer within 4 s";
    EXPECT_EQ(ProgramLog().find(notReleased) != std::string::npos, releaseHeld) << ProgramOutput();
    if (!releaseHeld) {
        EXPECT_FALSE(AnAreaStreams()) << simulator->control("GET", "/control/state").body << "\n" << ProgramOutput();
    }
}

INSTANTIATE_TEST_SUITE_P(
    HeldRequests, QuitWithASilentBridgeProgramTest,
    ::testing::Values(
        SilentBridgeRequest{"AreaStop", Held::AreaStop, "PUT", "/vorn/v2/resource/entertainment_configuration/*"},
        SilentBridgeRequest{"ConnectionCheck", Held::ConnectionCheck, "GET", "/auth/v1"},
        SilentBridgeRequest{"AreaStart", Held::AreaStart, "PUT", "/vorn/v2/resource/entertainment_configuration/*"},
        SilentBridgeRequest{"Everything", Held::Everything, "", "/*"}),
    [](const ::testing::TestParamInfo<SilentBridgeRequest>& info) { return info.param.name; });

// The X server ends while the program syncs: the program ends its session as a quit does (the
// stream stops and the area is released at the bridge), then exits without a crash. Drawn with
// OpenGL, Qt Quick's render thread may meet the loss first, inside Xlib, while the GUI thread waits
// for its frame; drawn by the software renderer, only the GUI thread meets it.
class DisplayLossProgramTest : public SessionEndProgramTest,
                               public ::testing::WithParamInterface<std::vector<std::string>> {};

TEST_P(DisplayLossProgramTest, DisplayGoingAwayWhileSyncingReleasesTheArea) {
    ASSERT_TRUE(StartProgram(GetParam())) << ProgramOutput();
    RemoteClient client;
    size_t next = 0;
    ASSERT_TRUE(StartVideoSession(client, next)) << ProgramOutput();
    ASSERT_TRUE(AnAreaStreams());

    const auto ended = std::chrono::steady_clock::now();
    display.stop();
    const bool released = TestQt::RunEventsUntil([&] { return !AnAreaStreams(); }, 5s * kSanitizerWaitFactor);
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - ended);
    std::printf("the area was %s %lld ms after the X server ended\n", released ? "released" : "still claimed",
                static_cast<long long>(took.count()));
    EXPECT_TRUE(released) << simulator->control("GET", "/control/state").body << "\n" << ProgramOutput();

    const auto exitCode = program.WaitForExit(30s);
    ASSERT_TRUE(exitCode.has_value()) << "the program did not end without its display\n" << ProgramOutput();
    // The process ends with 1 once its display is gone, as Qt ends it; the session was ended before.
    EXPECT_EQ(*exitCode, 1) << ProgramOutput();
    EXPECT_TRUE(WaitForLog("The display went away", 1s)) << ProgramOutput();
    EXPECT_FALSE(LeftACrash()) << ProgramOutput();
}

INSTANTIATE_TEST_SUITE_P(Renderers, DisplayLossProgramTest,
                         ::testing::Values(std::vector<std::string>{}, std::vector<std::string>{"-swr"}),
                         [](const ::testing::TestParamInfo<std::vector<std::string>>& info) {
                             return std::string(info.param.empty() ? "OpenGL" : "SoftwareRenderer");
                         });

}  // namespace
}  // namespace corvane::test
