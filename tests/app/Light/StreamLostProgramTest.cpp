// The running program when the bridge's stream endpoint goes away mid-session while its REST
// side stays: the stream reaches the simulator through a relay whose port the test closes, so
// the program's frames are answered "port unreachable". Refusals that stop soon (the port closed
// for 150 ms, three forged answers) leave the session alone; a port closed for good ends it as
// any lost stream, with one message, and the area is released at the bridge. The program runs
// in the rig's own network namespace, where the test may forge "unreachable" answers.

#include "common/netns/ForgedPortUnreachable.h"
#include "common/program/ProgramRigTest.h"
#include "common/qt/EventLoop.h"
#include "common/sim/UdpRelay.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <thread>

namespace corvane::test {
namespace {

using namespace std::chrono_literals;

// The program streams to the bridge's usual stream port; the simulator listens on the next one.
constexpr std::uint16_t kRelayedStreamPort = 2100;
constexpr std::uint16_t kSimulatorBehindRelayPort = 2101;

size_t Occurrences(const std::string& text, const std::string& needle)
{
    size_t count = 0;
    for (size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + needle.size())) {
        ++count;
    }
    return count;
}

class StreamLostProgramTest : public ProgramWithoutBusesTest {
protected:
    StreamLostProgramTest()
    {
        options.simulatorArguments = {"--udp", "127.0.0.1:" + std::to_string(kSimulatorBehindRelayPort)};
    }
};

TEST_F(StreamLostProgramTest, OnlyARefusalThatLastsEndsTheSessionOnceAndReleasesTheArea)
{
    UdpRelay relay(kRelayedStreamPort, kSimulatorBehindRelayPort);
    ASSERT_TRUE(relay.Listening());
    ASSERT_TRUE(StartProgram());
    RemoteClient client;
    size_t next = 0;
    ASSERT_TRUE(StartVideoSession(client, next)) << ProgramOutput();
    const std::string area = StreamingArea();
    ASSERT_FALSE(area.empty());
    ASSERT_GT(relay.Forwarded(), 0u) << "the stream does not pass the relay";

    relay.CloseListeningPort();
    std::this_thread::sleep_for(150ms);  // the closure itself: no condition to wait for
    ASSERT_TRUE(relay.ReopenListeningPort());
    const auto streamer = relay.ClientAddress();
    ASSERT_TRUE(streamer.has_value());
    sockaddr_in peer = *streamer;
    peer.sin_port = htons(relay.Port());
    for (int forged = 0; forged < 3; ++forged) {
        ASSERT_TRUE(SendForgedPortUnreachable(*streamer, peer, "127.0.0.9"));
        std::this_thread::sleep_for(100ms);  // a frame or more between them, so each is one refusal
    }
    const auto forwarded = relay.Forwarded();
    // Past the time refusals may last before the bridge counts as lost, the session goes on.
    const auto endedEarly = WaitForStatus(client, next, [](const ProgramStatus& s) { return s.state != "syncing"; }, 3s);
    EXPECT_FALSE(endedEarly.has_value()) << ProgramOutput();
    EXPECT_FALSE(StreamingArea().empty());
    EXPECT_GT(relay.Forwarded(), forwarded + 50);

    relay.CloseListeningPort();
    const auto closed = std::chrono::steady_clock::now();
    const auto stopped = WaitForStatus(client, next, [](const ProgramStatus& s) { return s.state != "syncing"; }, 10s);
    ASSERT_TRUE(stopped.has_value()) << ProgramOutput();
    const auto took = std::chrono::steady_clock::now() - closed;
    // Refusals end the session after 2 s (the streaming SDK's relay test holds the whole road to
    // 3 s); here the status still crosses the program's loops and the remote control, which on a
    // machine busy with twice as many tests as cores took up to 5.1 s in all.
    EXPECT_LT(took, 8s);
    std::printf("the program ended the session %lld ms after the stream port closed (state %s)\n",
                static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(took).count()),
                stopped->state.c_str());
    EXPECT_TRUE(WaitForLog("Light sync stopped (", 5s)) << ProgramOutput();
    EXPECT_TRUE(TestQt::RunEventsUntil([&] { return StreamingArea().empty(); }, 10s)) << ProgramOutput();

    // The area renamed after the release is reported after the bridge's event for the release
    // (any group-list report from that event on comes after a message that event would send):
    // once it is, a second message for the same loss would have come.
    const size_t groupReports = Occurrences(ProgramLog(), "ID_GROUPLIST_UPDATED");
    ASSERT_EQ(simulator
                  ->control("POST", "/control/events/raw",
                            "id: 1:0\ndata: [{\"type\":\"update\",\"data\":[{\"id\":\"" + area +
                                "\",\"type\":\"entertainment_configuration\",\"metadata\":{\"name\":\"Later\"}}]}]\n\n")
                  .status,
              200);
    EXPECT_TRUE(WaitForLog("ID_GROUPLIST_UPDATED", 10s, groupReports + 1)) << ProgramOutput();
    const std::string log = ProgramLog();
    EXPECT_EQ(Occurrences(log, "ID_STREAMING_DISCONNECTED"), 1u) << ProgramOutput();
    EXPECT_EQ(Occurrences(log, "refused the stream's frames"), 1u) << ProgramOutput();
    EXPECT_EQ(Occurrences(log, "Streaming was most likely overriden"), 0u) << ProgramOutput();

    const std::string picture = scratch / "stream-lost.png";
    ASSERT_EQ(display.run({std::string(CORVANE_BINARY_DIR) + "/bin/corvane-screenshot", picture}), 0);
    if (const char* keep = std::getenv("CORVANE_KEEP_SCREENSHOT")) {
        std::filesystem::copy_file(picture, keep, std::filesystem::copy_options::overwrite_existing);
    }
    EXPECT_EQ(program.Stop(), 0) << ProgramOutput();
}

}  // namespace
}  // namespace corvane::test
