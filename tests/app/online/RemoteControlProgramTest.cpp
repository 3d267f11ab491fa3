// The remote control of the running program, driven by WebSocket clients.

#include "tests/app/common/RunningProgram.h"

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;
using Client = corvane::test::RemoteClient;
using Status = corvane::test::ProgramStatus;

class RemoteControlProgramTest : public corvane::test::RunningProgramTest {
protected:
    void SetUp() override {
        RunningProgramTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        StartProgram();
    }
};

}  // namespace

TEST_F(RemoteControlProgramTest, ClientDrivesSyncModeAndIntensityAndFollowsTheStatus) {
    Client client;
    ASSERT_TRUE(Connect(client)) << ProgramOutput();
    size_t next = 0;
    // Admission: one status for the new client; the bridge connection is up then or comes up later.
    size_t admission = 0;
    ASSERT_TRUE(WaitForStatus(client, admission, [](const Status&) { return true; })) << ProgramOutput();
    ASSERT_TRUE(WaitForStatus(client, next, [](const Status& s) { return s.state == "bridge_connected"; }))
        << ProgramOutput();

    client.Send(R"({"command":"start_sync","data":{"mode":"video","intensity":"high"}})");
    auto status = WaitForStatus(client, next, [](const Status& s) {
        return s.state == "syncing" && s.mode == "video" && s.intensity == "high";
    });
    ASSERT_TRUE(status) << ProgramOutput();
    EXPECT_GE(status->bri, 0);
    EXPECT_LE(status->bri, 100);
    // The simulator's area is streamed to.
    EXPECT_TRUE(TestQt::RunEventsUntil(
        [&] { return simulator->control("GET", "/control/frames?last=1").body.find("\"index\"") != std::string::npos; },
        30s))
        << simulator->control("GET", "/control/state").body;

    client.Send(R"({"command":"set_intensity","data":{"intensity":"subtle"}})");
    ASSERT_TRUE(WaitForStatus(client, next, [](const Status& s) { return s.state == "syncing" && s.intensity == "subtle"; }))
        << ProgramOutput();

    client.Send(R"({"command":"set_app_mode","data":{"mode":"games"}})");
    ASSERT_TRUE(WaitForStatus(client, next, [](const Status& s) { return s.state == "syncing" && s.mode == "games"; }))
        << ProgramOutput();

    client.Send(R"({"command":"stop_sync"})");
    const auto stopped = WaitForStatus(client, next, [](const Status& s) { return s.state == "bridge_connected"; });
    ASSERT_TRUE(stopped) << ProgramOutput();
    EXPECT_EQ(stopped->mode, "games");

    // Not syncing: intensity and mode commands are dropped when they arrive. A start in the same
    // mode, queued after them, shows that neither was carried out.
    const std::string otherIntensity = stopped->intensity == "extreme" ? "subtle" : "extreme";
    client.Send(R"({"command":"set_intensity","data":{"intensity":")" + otherIntensity + R"("}})");
    client.Send(R"({"command":"set_app_mode","data":{"mode":"music"}})");
    client.Send(R"({"command":"start_sync","data":{"mode":"games"}})");
    status = WaitForStatus(client, next, [](const Status& s) { return s.state == "syncing"; });
    ASSERT_TRUE(status) << ProgramOutput();
    EXPECT_EQ(status->mode, "games");
    EXPECT_EQ(status->intensity, stopped->intensity);
    client.Send(R"({"command":"stop_sync"})");
    ASSERT_TRUE(WaitForStatus(client, next, [](const Status& s) { return s.state == "bridge_connected"; }));

    EXPECT_EQ(program.Stop(), 0) << ProgramOutput();
}

TEST_F(RemoteControlProgramTest, BrightnessStepMovesTheSliderOfTheRunningProgram) {
    Client client;
    ASSERT_TRUE(Connect(client)) << ProgramOutput();
    size_t next = 0;
    ASSERT_TRUE(WaitForStatus(client, next, [](const Status& s) { return s.state == "bridge_connected"; }))
        << ProgramOutput();

    client.Send(R"({"command":"start_sync","data":{"mode":"video"}})");
    const auto syncing = WaitForStatus(client, next, [](const Status& s) { return s.state == "syncing"; });
    ASSERT_TRUE(syncing) << ProgramOutput();
    // While syncing the step moves the slider position (bri) by its percentage.
    const int step = syncing->bri <= 50 ? 10 : -10;
    client.Send(R"({"command":"inc_bri","data":{"step":)" + std::to_string(step) + "}}");
    const auto stepped = WaitForStatus(client, next, [&](const Status& s) { return s.bri != syncing->bri; });
    ASSERT_TRUE(stepped) << ProgramOutput();
    EXPECT_EQ(stepped->bri, syncing->bri + step);
    EXPECT_EQ(stepped->state, "syncing");
    EXPECT_EQ(program.Stop(), 0) << ProgramOutput();
}

TEST_F(RemoteControlProgramTest, WebPageOriginIsRefusedWhileALocalClientIsServed) {
    Client local;
    ASSERT_TRUE(Connect(local)) << ProgramOutput();
    size_t next = 0;
    // Connected to the bridge first, so that the program is not stopped in the middle of its
    // first requests to it.
    ASSERT_TRUE(WaitForStatus(local, next, [](const Status& s) { return s.state == "bridge_connected"; }))
        << ProgramOutput();

    Client page(QStringLiteral("https://evil.example"));
    page.Open();
    ASSERT_TRUE(TestQt::RunEventsUntil([&] { return page.disconnected; }, 30s));
    EXPECT_FALSE(page.everConnected);
    EXPECT_TRUE(page.messages.empty());

    // The local client is untouched and still answered.
    EXPECT_TRUE(local.Connected());
    local.Send(R"({"command":"stop_sync"})");
    local.Send("not json");
    EXPECT_TRUE(local.Connected());
    EXPECT_EQ(program.Stop(), 0) << ProgramOutput();
}
