// The streamed area deleted by another application, then made again: build/bin/Corvane against the
// simulator, whose control API deletes the area and makes it again as an application would (the
// bridge announces both on its event stream). A start on the deleted area fails where the user
// sees it (the message, the remote control not "syncing"); once the area is back, a start streams
// to it, in Video and in Music, whichever mode the failed start was in.

#include "common/program/ProgramRigTest.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

namespace corvane::test {
namespace {

using namespace std::chrono_literals;

// What the start reports for a bridge left without an entertainment area.
constexpr const char* kNoAreaMessage = "Your Qir Bridge is not yet set up for entertainment.";
// The report of an area list the bridge's events changed (the connect's own report names the
// connect, and may reach the log after the remote control said "connected").
constexpr const char* kAreasChangedByEvents = "REQUEST_TYPE_INTERNAL: ID_GROUPLIST_UPDATED";

class AreaDeletedProgramTest : public ProgramWithoutBusesTest, public ::testing::WithParamInterface<std::string> {
protected:
    static bool Syncing(const ProgramStatus& status) { return status.state == "syncing"; }
    static bool Connected(const ProgramStatus& status) { return status.state == "bridge_connected"; }

    // Starts a session in `mode` and waits until frames for area 200 reach the simulator.
    void StartStreaming(RemoteClient& client, size_t& next, const std::string& mode) {
        ASSERT_EQ(SimulatorControl("DELETE", "/control/frames").status, 200);
        client.Send(R"({"command":"start_sync","data":{"mode":")" + mode + R"("}})");
        ASSERT_TRUE(WaitForStatus(client, next, Syncing).has_value()) << ProgramOutput();
        ASSERT_TRUE(FramesArrive()) << mode << "\n" << ProgramOutput();
        const std::string frames = SimulatorControl("GET", "/control/frames?last=1").body;
        EXPECT_NE(frames.find(StreamingArea()), std::string::npos) << frames;
    }

    void StopStreaming(RemoteClient& client, size_t& next) {
        client.Send(R"({"command":"stop_sync"})");
        ASSERT_TRUE(WaitForStatus(client, next, Connected).has_value()) << ProgramOutput();
    }
};

TEST_P(AreaDeletedProgramTest, AStartOnADeletedAreaFailsVisiblyAndOnceItIsBackStreamsToIt) {
    const std::string& mode = GetParam();
    const std::string otherMode = mode == "video" ? "music" : "video";
    ASSERT_TRUE(StartProgram()) << ProgramOutput();
    RemoteClient client;
    size_t next = 0;
    ASSERT_TRUE(ConnectWithTheBridgeUp(client, next)) << ProgramOutput();

    const size_t groupReports = OccurrencesOf(ProgramLog(), kAreasChangedByEvents);
    ASSERT_EQ(SimulatorControl("DELETE", "/control/entertainment/200").status, 200);
    ASSERT_TRUE(WaitForLog(kAreasChangedByEvents, 30s, groupReports + 1)) << ProgramOutput();
    const size_t messagesShown = OccurrencesOf(ProgramLog(), kNoAreaMessage);
    client.Send(R"({"command":"start_sync","data":{"mode":")" + mode + R"("}})");
    ASSERT_TRUE(WaitForLog(kNoAreaMessage, 30s, messagesShown + 1)) << ProgramOutput();
    // The start is taken (a moment of "syncing") until the bridge's answer ends it.
    ASSERT_TRUE(WaitForStatus(client, next, Syncing).has_value()) << ProgramOutput();
    ASSERT_TRUE(WaitForStatus(client, next, Connected).has_value()) << ProgramOutput();
    EXPECT_FALSE(WaitForStatus(client, next, Syncing, 0ms).has_value()) << ProgramOutput();
    EXPECT_TRUE(StreamingArea().empty());

    const size_t beforeReturn = OccurrencesOf(ProgramLog(), kAreasChangedByEvents);
    ASSERT_EQ(SimulatorControl("POST", "/control/entertainment/200/restore").status, 200);
    ASSERT_TRUE(WaitForLog(kAreasChangedByEvents, 30s, beforeReturn + 1)) << ProgramOutput();
    StartStreaming(client, next, mode);
    StopStreaming(client, next);
    StartStreaming(client, next, otherMode);
    StopStreaming(client, next);
    EXPECT_EQ(program.Stop(), 0) << ProgramOutput();
}

INSTANTIATE_TEST_SUITE_P(Modes, AreaDeletedProgramTest, ::testing::Values("video", "music"),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });

}  // namespace
}  // namespace corvane::test
