// A start of the program that meets a bridge holding every request (a connection that a network
// hand-over left half-open: the requests made meanwhile are never answered; or booting: they are
// answered when it is ready): once the bridge answers again, build/bin/Corvane, started with the key
// it stored at its first run, says "connected" at the remote control within 20 s, and a start
// streams (frames at the simulator).

#include "AreaClaimRig.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <ostream>
#include <string>

namespace corvane::test {
namespace {

using namespace std::chrono_literals;

// From the bridge's return to the program's "connected".
constexpr auto kConnectedAfterTheReturn = 20s;

struct HeldContact {
    std::string name;
    std::chrono::milliseconds hold;  // from the program's start
    // The simulator's fault: "hang" never answers the requests it held, "hold" answers them when
    // the hold ends (a bridge that finished booting).
    std::string action = "hang";
};

void PrintTo(const HeldContact& row, std::ostream* out) {
    *out << row.name;
}

class HeldContactProgramTest : public AreaClaimRig<ProgramRigTest>, public ::testing::WithParamInterface<HeldContact> {
protected:
    // The second run connects with the key the first stored, as every later start does.
    void EditConfiguration(rapidjson::Document& config) override {
        config["App"]["ShowSplash"].SetUint(0);
        if (secondStart)
            config["Core"]["WasUsingSimulator"].SetBool(true);
    }

    void PairAtAFirstRun() {
        ASSERT_TRUE(PairInARunOfItsOwn()) << ProgramOutput();
        secondStart = true;
    }

    bool AnyRequest() const {
        return SimulatorControl("GET", "/control/requests").body.find("\"path\"") != std::string::npos;
    }

    bool secondStart = false;
};

TEST_P(HeldContactProgramTest, ConnectedSoonAfterTheBridgeAnswersAndAStartStreams) {
    ASSERT_NO_FATAL_FAILURE(PairAtAFirstRun());
    ASSERT_TRUE(AddFault(R"({"path":"/*","action":")" + GetParam().action + R"("})"));
    SimulatorControl("DELETE", "/control/requests");
    const auto started = std::chrono::steady_clock::now();
    ASSERT_TRUE(StartProgram({"-swr"})) << ProgramOutput();
    RemoteClient client;
    ASSERT_TRUE(Connect(client)) << ProgramOutput();
    ASSERT_TRUE(WaitUntil([&] { return AnyRequest(); }, 30s * kSanitizerWaitFactor)) << ProgramOutput();
    // The hold's length is the case, not a wait for the program.
    TestQt::RunEventsUntil([&] { return std::chrono::steady_clock::now() - started >= GetParam().hold; },
                           GetParam().hold + 1s);
    ASSERT_FALSE(NewestStatusSays(client, "bridge_connected")) << "the held contact was not seen";

    size_t next = client.messages.size();
    ASSERT_TRUE(ClearFaults());
    const auto back = std::chrono::steady_clock::now();
    const auto connected = WaitForStatus(
        client, next, [](const ProgramStatus& s) { return s.state == "bridge_connected"; }, 90s);
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - back);
    std::printf("%s %lld ms after the bridge answered again\n", connected ? "connected" : "still not connected",
                static_cast<long long>(took.count()));
    ASSERT_TRUE(connected) << ProgramOutput();
    EXPECT_LE(took, kConnectedAfterTheReturn * kSanitizerWaitFactor) << ProgramOutput();

    SimulatorControl("DELETE", "/control/frames");
    client.Send(R"({"command":"start_sync","data":{"mode":"video"}})");
    ASSERT_TRUE(WaitForStatus(client, next, [](const ProgramStatus& s) { return s.state == "syncing"; }))
        << ProgramOutput();
    EXPECT_TRUE(FramesArrive()) << ProgramOutput();
    EXPECT_FALSE(StreamingArea().empty());
}

INSTANTIATE_TEST_SUITE_P(HeldContacts, HeldContactProgramTest,
                         ::testing::Values(HeldContact{"TenSeconds", 10s}, HeldContact{"TwentyFiveSeconds", 25s},
                                           HeldContact{"SixtySeconds", 60s},
                                           HeldContact{"ThirtySecondsThenAnswered", 30s, "hold"}),
                         [](const ::testing::TestParamInfo<HeldContact>& info) { return info.param.name; });

}  // namespace
}  // namespace corvane::test
