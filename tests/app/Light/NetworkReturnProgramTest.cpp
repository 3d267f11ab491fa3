// A wake before the network is back: the program syncs Video, the computer sleeps, the link to the
// bridge goes down meanwhile and comes back only after the wake's own connect has given up. The
// connect that follows the network's return is taken like any other contact: the remote control
// says connected, and the session the sleep interrupted resumes (frames at the simulator), as it
// does when the link is back within the reconnect window. Both as a first run in simulator mode
// (the wake connects by address) and as a later one (it connects to the stored bridge and searches).

#include "AreaClaimRig.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <ostream>
#include <string>

namespace corvane::test {
namespace {

using namespace std::chrono_literals;

struct LinkReturn {
    std::string name;
    bool laterRun;                    // a run after the one that paired in simulator mode
    std::chrono::seconds afterWake;  // the link is back this long after the wake
};

void PrintTo(const LinkReturn& row, std::ostream* out) {
    *out << row.name;
}

class NetworkReturnProgramTest : public AreaClaimRig<ProgramRigTest>, public ::testing::WithParamInterface<LinkReturn> {
protected:
    void EditConfiguration(rapidjson::Document& config) override {
        if (laterRun)
            config["Core"]["WasUsingSimulator"].SetBool(true);
    }

    // The link down and the bridge unreachable through it (the bridge itself stays on loopback,
    // where every request is reset while the link is down).
    void LoseTheLink() {
        ASSERT_TRUE(AddFault(R"({"path":"/*","action":"reset"})"));
        ASSERT_TRUE(networkNamespace.setLinkUp(kLink, false));
        ASSERT_TRUE(WaitForLog("[QirAPI.OnNetworkDisconnected]", 15s)) << ProgramOutput();
    }

    void BringTheLinkBack() {
        ASSERT_TRUE(ClearFaults());
        ASSERT_TRUE(networkNamespace.setLinkUp(kLink, true));
    }

    bool laterRun = false;
};

TEST_P(NetworkReturnProgramTest, ConnectsAndResumesTheSessionOnceTheLinkIsBack) {
    const LinkReturn& row = GetParam();
    ASSERT_TRUE(AddWiredLink()) << "no dummy link in the test's network namespace";
    if (row.laterRun) {
        // The run that pairs; the next one connects to the bridge it stored.
        ASSERT_TRUE(PairInARunOfItsOwn()) << ProgramOutput();
        laterRun = true;
    }
    ASSERT_TRUE(StartProgram({"-swr"})) << ProgramOutput();
    RemoteClient client;
    size_t next = 0;
    std::string area;
    ASSERT_NO_FATAL_FAILURE(StreamVideo(client, next, area));
    ASSERT_NO_FATAL_FAILURE(SleepUntilLetGo());
    ASSERT_NO_FATAL_FAILURE(LoseTheLink());
    logind->PrepareForSleep(false);
    const auto woke = std::chrono::steady_clock::now();
    ASSERT_TRUE(WaitForLog("Resuming: resume streaming...\n", 15s)) << ProgramOutput();
    // The wake's connect meets the lost link; how long the link stays away is the case.
    TestQt::RunEventsUntil([&] { return std::chrono::steady_clock::now() - woke >= row.afterWake; },
                           row.afterWake + 1s);
    ASSERT_FALSE(NewestStatusSays(client, "bridge_connected")) << "the lost link was not seen";
    ASSERT_FALSE(NewestStatusSays(client, "syncing")) << "the lost link was not seen";

    simulator->control("DELETE", "/control/frames");
    next = client.messages.size();
    ASSERT_NO_FATAL_FAILURE(BringTheLinkBack());
    const auto back = std::chrono::steady_clock::now();
    const auto connected = WaitForStatus(
        client, next, [](const ProgramStatus& s) { return s.state == "bridge_connected" || s.state == "syncing"; },
        30s * kSanitizerWaitFactor);
    const auto connectedAfter =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - back);
    const bool resumed = connected && WaitForStatus(
                                          client, next, [](const ProgramStatus& s) { return s.state == "syncing"; },
                                          15s * kSanitizerWaitFactor - connectedAfter)
                                          .has_value() &&
                         FramesArrive(10s);
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - back);
    std::printf("%s %lld ms after the link came back; %s %lld ms after it\n",
                connected ? "connected" : "still not connected", static_cast<long long>(connectedAfter.count()),
                resumed ? "frames reached the area" : "no session resumed", static_cast<long long>(took.count()));
    ASSERT_TRUE(connected) << ::testing::PrintToString(client.messages) << "\n" << ProgramOutput();
    EXPECT_TRUE(resumed) << ::testing::PrintToString(client.messages) << "\n" << ProgramOutput();
    EXPECT_EQ(StreamingArea(), area);
}

INSTANTIATE_TEST_SUITE_P(LinkReturns, NetworkReturnProgramTest,
                         ::testing::Values(LinkReturn{"FirstRunLinkBack25SecondsAfterTheWake", false, 25s},
                                           LinkReturn{"LaterRunLinkBack25SecondsAfterTheWake", true, 25s}),
                         [](const ::testing::TestParamInfo<LinkReturn>& info) { return info.param.name; });

}  // namespace
}  // namespace corvane::test
