// The running program when the bridge's stream endpoint goes away mid-session while its REST
// side stays: the stream reaches the simulator through a relay whose port the test closes, so
// the program's frames are answered "port unreachable". The program ends the session as for any
// lost stream, and the area is released at the bridge.

#include "common/program/ProgramRigTest.h"
#include "common/qt/EventLoop.h"
#include "common/sim/UdpRelay.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace corvane::test {
namespace {

using namespace std::chrono_literals;

// The program streams to the bridge's usual stream port; the simulator listens on the next one.
constexpr std::uint16_t kRelayedStreamPort = 2100;
constexpr std::uint16_t kSimulatorBehindRelayPort = 2101;

bool AnAreaStreams(BridgeSimProcess& simulator)
{
    return simulator.control("GET", "/control/state").body.find("\"active\":true") != std::string::npos;
}

class StreamLostProgramTest : public ProgramWithoutBusesTest {
protected:
    StreamLostProgramTest()
    {
        options.simulatorArguments = {"--udp", "127.0.0.1:" + std::to_string(kSimulatorBehindRelayPort)};
    }
};

TEST_F(StreamLostProgramTest, ClosedStreamPortEndsTheSessionAndReleasesTheArea)
{
    UdpRelay relay(kRelayedStreamPort, kSimulatorBehindRelayPort);
    ASSERT_TRUE(relay.Listening());
    ASSERT_TRUE(StartProgram());
    RemoteClient client;
    size_t next = 0;
    ASSERT_TRUE(StartVideoSession(client, next)) << ProgramOutput();
    ASSERT_TRUE(AnAreaStreams(*simulator));
    ASSERT_GT(relay.Forwarded(), 0u) << "the stream does not pass the relay";

    relay.CloseListeningPort();
    const auto closed = std::chrono::steady_clock::now();
    const auto stopped = WaitForStatus(client, next, [](const ProgramStatus& s) { return s.state != "syncing"; }, 10s);
    ASSERT_TRUE(stopped.has_value()) << ProgramOutput();
    const auto took = std::chrono::steady_clock::now() - closed;
    EXPECT_LT(took, 3s);
    std::printf("the program ended the session %lld ms after the stream port closed (state %s)\n",
                static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(took).count()),
                stopped->state.c_str());
    EXPECT_TRUE(WaitForLog("Light sync stopped (", 5s)) << ProgramOutput();
    EXPECT_TRUE(TestQt::RunEventsUntil([&] { return !AnAreaStreams(*simulator); }, 10s)) << ProgramOutput();

    const std::string picture = scratch / "stream-lost.png";
    ASSERT_EQ(display.run({std::string(CORVANE_BINARY_DIR) + "/bin/corvane-screenshot", picture}), 0);
    if (const char* keep = std::getenv("CORVANE_KEEP_SCREENSHOT")) {
        std::filesystem::copy_file(picture, keep, std::filesystem::copy_options::overwrite_existing);
    }
    EXPECT_EQ(program.Stop(), 0) << ProgramOutput();
}

}  // namespace
}  // namespace corvane::test
