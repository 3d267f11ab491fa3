// A start made while the program that holds the name is quitting: it waits for that one to end and
// then runs, and what the quitting one still sent to the bridge does not end the new one's session.
#include "common/program/ProgramRigTest.h"
#include "common/qt/EventLoop.h"

#include <gtest/gtest.h>

#include <rapidjson/document.h>

#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>

namespace corvane::test {
namespace {

using namespace std::chrono_literals;

// How long the bridge holds the area's stop at the quit: most of the 4 s the quit gives it.
constexpr int kHeldStopMs = 3500;

// When the simulator received the first PUT on an entertainment area whose body holds `action`
// (monotonic ms), -1 when none came.
int64_t AreaRequestArrival(const ProgramRig& rig, const std::string& action) {
    rapidjson::Document log;
    log.Parse(rig.SimulatorControl("GET", "/control/requests").body.c_str());
    if (log.HasParseError() || !log.IsArray())
        return -1;
    for (const auto& request : log.GetArray()) {
        const std::string path = request["path"].GetString();
        const std::string body = request.HasMember("body") ? request["body"].GetString() : "";
        if (std::string(request["method"].GetString()) == "PUT" &&
            path.find("entertainment_configuration") != std::string::npos &&
            body.find(R"("action":")" + action + "\"") != std::string::npos) {
            return request["monotonic_ms"].GetInt64();
        }
    }
    return -1;
}

// The owner of the simulator's area `v2id` (empty when it is not streamed to).
std::string OwnerOf(const ProgramRig& rig, const std::string& v2id) {
    rapidjson::Document state;
    state.Parse(rig.SimulatorControl("GET", "/control/state").body.c_str());
    if (!state.IsObject() || !state.HasMember("areas"))
        return {};
    for (const auto& area : state["areas"].GetArray()) {
        if (area["v2id"].GetString() == v2id)
            return area["owner"].GetString();
    }
    return {};
}

// Run ten times (the rows): the start used to end by itself whenever it met the quit.
class QuittingInstanceProgramTest : public ProgramRigTest, public ::testing::WithParamInterface<int> {
protected:
    // Connects to the remote control of `process` once it listens; false at once when it ends.
    bool ConnectTo(const ProgramProcess& process, RemoteClient& client) {
        TestQt::RunEventsUntil(
            [&] {
                if (client.Connected() || !process.Running())
                    return true;
                if (client.socket.state() == QAbstractSocket::UnconnectedState)
                    client.Open();
                return false;
            },
            60s);
        return client.Connected();
    }
};

TEST_P(QuittingInstanceProgramTest, AStartDuringTheQuitWaitsForItToEndAndThenSyncs) {
    ASSERT_TRUE(StartProgram()) << ProgramOutput();
    RemoteClient first;
    size_t next = 0;
    ASSERT_TRUE(StartVideoSession(first, next)) << ProgramOutput();
    const std::string area = StreamingArea();
    const std::string owner = OwnerOf(*this, area);
    ASSERT_FALSE(owner.empty()) << SimulatorControl("GET", "/control/state").body;

    // The next area request, the quit's stop, is answered late.
    const std::string held = R"({"method":"PUT","path":"/vorn/v2/resource/entertainment_configuration/*","delay_ms":)" +
                             std::to_string(kHeldStopMs) + R"(,"count":1})";
    ASSERT_EQ(SimulatorControl("POST", "/control/faults", held).status, 200);
    SimulatorControl("DELETE", "/control/requests");
    ASSERT_EQ(::kill(program.Pid(), SIGTERM), 0);
    ASSERT_TRUE(TestQt::RunEventsUntil([&] { return AreaRequestArrival(*this, "stop") >= 0; }, 20s)) << ProgramOutput();

    ProgramProcess second;
    const auto started = std::chrono::steady_clock::now();
    ASSERT_TRUE(second.Start({ProgramBinary()}, scratch / "second.out"));
    const auto secondOutput = [&] { return ScratchFolder::read(scratch / "second.out") + "\n" + ProgramLog(); };
    EXPECT_EQ(program.WaitForExit(20s), 0) << ProgramOutput();

    RemoteClient client;
    size_t from = 0;
    ASSERT_TRUE(ConnectTo(second, client)) << second.Ending() << "\n" << secondOutput();
    const auto cameUp = std::chrono::steady_clock::now() - started;
    ASSERT_TRUE(WaitForStatus(client, from, [](const ProgramStatus& s) { return s.state == "bridge_connected"; }))
        << secondOutput();
    SimulatorControl("DELETE", "/control/frames");
    client.Send(R"({"command":"start_sync","data":{"mode":"video"}})");
    ASSERT_TRUE(WaitForStatus(client, from, [](const ProgramStatus& s) { return s.state == "syncing"; }))
        << secondOutput();
    EXPECT_TRUE(FramesArrive()) << secondOutput();

    // The new session began after the bridge had answered the old one's stop, so that stop could
    // not end it: the area is streamed to, by this program, and the stream goes on.
    const int64_t stopped = AreaRequestArrival(*this, "stop");
    const int64_t restarted = AreaRequestArrival(*this, "start");
    ASSERT_GE(restarted, 0) << SimulatorControl("GET", "/control/requests").body;
    EXPECT_GE(restarted, stopped + kHeldStopMs) << SimulatorControl("GET", "/control/requests").body << secondOutput();
    EXPECT_EQ(StreamingArea(), area);
    EXPECT_EQ(OwnerOf(*this, area), owner);
    SimulatorControl("DELETE", "/control/frames");
    EXPECT_TRUE(FramesArrive()) << secondOutput();
    EXPECT_TRUE(second.Running()) << second.Ending();
    EXPECT_NE(ProgramLog().find("The running instance has gone: starting"), std::string::npos) << secondOutput();
    EXPECT_EQ(ScratchFolder::read(scratch / "second.out").find("cannot start"), std::string::npos) << secondOutput();
    std::printf("second start came up %lld ms after it was made\n",
                static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(cameUp).count()));
}

INSTANTIATE_TEST_SUITE_P(TenTimes, QuittingInstanceProgramTest, ::testing::Range(1, 11),
                         [](const ::testing::TestParamInfo<int>& info) { return "Run" + std::to_string(info.param); });

}  // namespace
}  // namespace corvane::test
