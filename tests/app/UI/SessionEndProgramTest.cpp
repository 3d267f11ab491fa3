// How the running program ends when it is told to while its workers still talk to the bridge, and
// when its display goes away under it (a logout that ends the X server first): build/bin/Corvane
// in the program rig (see ProgramRig.h), observed at the bridge simulator.

#include "common/program/ProgramRigTest.h"
#include "common/qt/EventLoop.h"
#include "common/wait/SanitizerPace.h"

#include <gtest/gtest.h>

#include <rapidjson/document.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>

namespace corvane::test {
namespace {

using namespace std::chrono_literals;

class SessionEndProgramTest : public ProgramWithoutBusesTest {
protected:
    bool AnAreaStreams() const {
        return simulator->control("GET", "/control/state").body.find("\"active\":true") != std::string::npos;
    }

    // The push-link requests (POST /api/) the simulator has received.
    int PushLinkRequests() const {
        rapidjson::Document requests;
        requests.Parse(simulator->control("GET", "/control/requests").body.c_str());
        int count = 0;
        if (requests.HasParseError() || !requests.IsArray()) return count;
        for (const auto& request : requests.GetArray()) {
            if (request.HasMember("method") && request.HasMember("path") && request["method"] == "POST" &&
                request["path"] == "/api/") {
                ++count;
            }
        }
        return count;
    }

    bool LeftACrash() const { return std::filesystem::exists(DataFile("crash")); }
};

// A quit while the program waits for the link button: its flow's worker sends a push-link request
// every second, and each one is held at the bridge for a while, so the quit finds a request in
// flight or about to start. Every offset of the quit within that cycle ends the program with 0
// and without a crash report.
TEST_F(SessionEndProgramTest, QuitWhileWaitingForThePushLinkEndsCleanly) {
    simulator->control("DELETE", "/control/linkbutton");
    ASSERT_EQ(simulator->control("POST", "/control/faults", R"({"method":"POST","path":"/api/","delay_ms":400})").status,
              200);
    // Offsets of the quit after a push-link request reached the bridge, across the retry cycle.
    const std::chrono::milliseconds offsets[] = {0ms, 150ms, 300ms, 450ms, 600ms, 900ms, 1200ms};
    for (const auto offset : offsets) {
        SCOPED_TRACE("quit " + std::to_string(offset.count()) + " ms after a push-link request");
        simulator->control("DELETE", "/control/requests");
        ASSERT_TRUE(StartProgram()) << ProgramOutput();
        ASSERT_TRUE(WaitUntil([&] { return PushLinkRequests() >= 2; }, 60s * kSanitizerWaitFactor))
            << "the program does not wait for the link button\n"
            << ProgramOutput();
        const int seen = PushLinkRequests();
        ASSERT_TRUE(WaitUntil([&] { return PushLinkRequests() > seen; }, 10s * kSanitizerWaitFactor))
            << ProgramOutput();
        std::this_thread::sleep_for(offset);
        const int exitCode = program.Stop();
        EXPECT_EQ(exitCode, 0) << ProgramOutput();
        EXPECT_FALSE(LeftACrash()) << ProgramOutput();
        if (HasFailure()) break;
    }
}

// The X server ends while the program syncs: the program ends its session as a quit does (the
// stream stops and the area is released at the bridge), then exits without a crash.
TEST_F(SessionEndProgramTest, DisplayGoingAwayWhileSyncingReleasesTheArea) {
    ASSERT_TRUE(StartProgram()) << ProgramOutput();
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
    // Qt ends the process with 1 once its display is gone; the session was ended before.
    EXPECT_EQ(*exitCode, 1) << ProgramOutput();
    EXPECT_TRUE(WaitForLog("The display went away", 1s)) << ProgramOutput();
    EXPECT_FALSE(LeftACrash()) << ProgramOutput();
}

}  // namespace
}  // namespace corvane::test
