// The end of a session gives the lights back to normal control only on the lamps of the area the
// session streamed, and only while that area is still the program's: build/bin/Corvane against the
// simulator, whose control API changes the streamed area as the bridge would (announced on its
// event stream), with the light commands read from the simulator's request log.
// - another application takes the area: its lamps, which that application streams now, get no
//   command;
// - the area is deleted on a bridge with three: the program selects another area by itself, and no
//   lamp gets a command, least of all those of the areas the user never chose;
// - the area freed with no owner: it is still the program's, and its lamps are given back.

#include "AreaClaimRig.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

namespace corvane::test {
namespace {

using namespace std::chrono_literals;

constexpr const char* kSessionEnded = "Light sync stopped";

// What happens at the bridge to the area being streamed.
enum class Change { TakenByAnotherApplication, Deleted, FreedWithNoOwner };

struct SessionEnd {
    std::string name;
    std::string fixture;
    std::string mode;  // the remote control's sync mode
    Change change;
};

void PrintTo(const SessionEnd& row, std::ostream* out) {
    *out << row.name;
}

class SessionEndLightsProgramTest : public AreaClaimRig<ProgramWithoutBusesTest>,
                                    public ::testing::WithParamInterface<SessionEnd> {
protected:
    // A session in the row's mode with frames at the simulator.
    void StartStreaming(RemoteClient& client, size_t& next) {
        ASSERT_TRUE(ConnectWithTheBridgeUp(client, next)) << ProgramOutput();
        client.Send(R"({"command":"start_sync","data":{"mode":")" + GetParam().mode + R"("}})");
        ASSERT_TRUE(WaitForStatus(client, next, [](const ProgramStatus& s) { return s.state == "syncing"; }))
            << ProgramOutput();
        ASSERT_TRUE(FramesArrive()) << ProgramOutput();
        ASSERT_FALSE(StreamingArea().empty()) << ProgramOutput();
    }

    // Makes the row's change to the area (named by its v1 id) at the bridge.
    void ChangeTheArea(const std::string& areaId, const std::string& programUser) {
        const std::string target = "/control/entertainment/" + areaId;
        switch (GetParam().change) {
        case Change::TakenByAnotherApplication: {
            const std::string other = OtherApplication(programUser);
            ASSERT_FALSE(other.empty()) << "the bridge knows no other application";
            ASSERT_EQ(SimulatorControl("POST", target, R"({"owner":")" + other + R"("})").status, 200);
            return;
        }
        case Change::Deleted:
            ASSERT_EQ(SimulatorControl("DELETE", target).status, 200);
            return;
        case Change::FreedWithNoOwner:
            ASSERT_EQ(SimulatorControl("POST", target, R"({"owner":""})").status, 200);
            return;
        }
    }
};

TEST_P(SessionEndLightsProgramTest, LightsGoBackOnlyToTheStreamedAreaWhileItIsTheProgramsOwn) {
    const SessionEnd& row = GetParam();
    if (row.fixture != "one-area.json") {
        SwitchOffSimulator();
        ASSERT_TRUE(SwitchOnSimulator(bridge_sim_fixture(row.fixture), true)) << Problem();
    }
    ASSERT_TRUE(StartProgram({"-swr"})) << ProgramOutput();
    RemoteClient client;
    size_t next = 0;
    ASSERT_NO_FATAL_FAILURE(StartStreaming(client, next));
    const std::string area = StreamingArea();
    const std::string areaId = AreaControlId(area);
    const bool givenBack = row.change == Change::FreedWithNoOwner;
    // The lamps that are the area's own while it is the program's; every lamp once it is gone.
    const std::vector<std::string> watched =
        AreaLamps(row.fixture, row.change == Change::Deleted ? std::string() : areaId);
    ASSERT_FALSE(watched.empty());

    ASSERT_EQ(SimulatorControl("DELETE", "/control/requests").status, 200);
    const size_t stops = OccurrencesOf(ProgramLog(), kSessionEnded);
    ASSERT_NO_FATAL_FAILURE(ChangeTheArea(areaId, AreaOwner(area)));
    const auto changed = std::chrono::steady_clock::now();
    ASSERT_TRUE(WaitForLog(kSessionEnded, 30s * kSanitizerWaitFactor, stops + 1)) << ProgramOutput();

    // Given back at once when it is; otherwise nothing may come for a while.
    const auto done = [&] {
        const size_t lamps = LampsCommanded(watched).size();
        return givenBack ? lamps == watched.size() : lamps > 0;
    };
    const bool commanded = TestQt::RunEventsUntil(done, givenBack ? 10s * kSanitizerWaitFactor : 10s);
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - changed);
    int commands = 0;
    const size_t lamps = LampsCommanded(watched, &commands).size();
    std::printf("%d light commands to %zu of the %zu watched lamps, %lld ms after the change\n", commands, lamps,
                watched.size(), static_cast<long long>(took.count()));
    if (givenBack) {
        EXPECT_TRUE(commanded) << SimulatorControl("GET", "/control/requests").body << "\n" << ProgramOutput();
    } else {
        EXPECT_EQ(commands, 0) << SimulatorControl("GET", "/control/requests").body << "\n" << ProgramOutput();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Ends, SessionEndLightsProgramTest,
    ::testing::Values(
        SessionEnd{"VideoAreaTakenByAnotherApplication", "one-area.json", "video", Change::TakenByAnotherApplication},
        SessionEnd{"MusicAreaTakenByAnotherApplication", "one-area.json", "music", Change::TakenByAnotherApplication},
        SessionEnd{"VideoAreaDeletedOfThree", "three-areas.json", "video", Change::Deleted},
        SessionEnd{"MusicAreaDeletedOfThree", "three-areas.json", "music", Change::Deleted},
        SessionEnd{"VideoAreaFreedWithNoOwner", "one-area.json", "video", Change::FreedWithNoOwner}),
    [](const ::testing::TestParamInfo<SessionEnd>& info) { return info.param.name; });

}  // namespace
}  // namespace corvane::test
