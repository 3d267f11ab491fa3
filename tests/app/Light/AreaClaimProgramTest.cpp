// The running program leaves no entertainment area claimed at the bridge simulator when the bridge
// is slow, loses an answer or stops answering for a while:
// - while Video syncs, every request is answered 503 for a minute, longer than the program waits to
//   resume a lost session: the area's stop is refused with the rest, so the bridge still has the
//   area claimed for the program. Once the bridge answers again the program releases it; when that
//   release is refused too, the quit sends it;
// - a start that the bridge answers after 5 s begins the session (the short bound on the area's
//   requests holds only at a quit);
// - a start the program gives up on (its connection broken, or held at a quit) is followed by the
//   area's stop: the bridge may have started the area without the program learning of it.

#include "AreaClaimRig.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <ostream>
#include <string>

namespace corvane::test {
namespace {

using namespace std::chrono_literals;

using AreaClaimProgramTest = AreaClaimRig<ProgramWithoutBusesTest>;

struct Recovery {
    std::string name;
    // Once the bridge answers again it still refuses the area's requests, until the quit.
    bool areaRequestsRefusedUntilTheQuit;
};

void PrintTo(const Recovery& recovery, std::ostream* out) {
    *out << recovery.name;
}

class BridgeOutageProgramTest : public AreaClaimProgramTest, public ::testing::WithParamInterface<Recovery> {};

TEST_P(BridgeOutageProgramTest, LeavesNothingClaimedOnceTheBridgeAnswersAgain) {
    // Longer than the program's reconnect window (30 s from the end of the session).
    constexpr auto kOutage = 60s;
    ASSERT_TRUE(StartProgram({"-swr"})) << ProgramOutput();
    RemoteClient client;
    size_t next = 0;
    std::string area;
    StreamVideo(client, next, area);
    if (HasFatalFailure())
        return;
    const std::string owner = AreaOwner(area);

    ASSERT_TRUE(AddFault(R"({"path":"/*","status":503})"));
    const auto outage = std::chrono::steady_clock::now();
    ASSERT_TRUE(WaitForLog("Light sync stopped (Disconnect)", 60s * kSanitizerWaitFactor)) << ProgramOutput();
    // The outage itself: its length is the case, not a wait for the program.
    TestQt::RunEventsUntil([&] { return std::chrono::steady_clock::now() - outage >= kOutage; }, kOutage);
    ASSERT_EQ(AreaOwner(area), owner) << "the bridge no longer had the area claimed";

    const bool refusedUntilTheQuit = GetParam().areaRequestsRefusedUntilTheQuit;
    const int stopsBefore = AreaRequests("stop");
    ASSERT_EQ(simulator->control("DELETE", "/control/faults").status, 200);
    if (refusedUntilTheQuit) {
        ASSERT_TRUE(AddFault(AreaFault(R"("status":503)")));
    }
    const auto recovered = std::chrono::steady_clock::now();
    const bool released = TestQt::RunEventsUntil(
        [&] { return refusedUntilTheQuit ? AreaRequests("stop") > stopsBefore : StreamingArea().empty(); },
        60s * kSanitizerWaitFactor);
    const auto took =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - recovered);
    std::printf("%s %lld ms after the bridge answered again\n",
                released ? (refusedUntilTheQuit ? "the area's stop was sent again" : "the area was released")
                         : "nothing was sent for the area",
                static_cast<long long>(took.count()));
    ASSERT_TRUE(released) << simulator->control("GET", "/control/state").body << "\n" << ProgramOutput();
    EXPECT_TRUE(WaitForStatus(client, next, [](const ProgramStatus& s) { return s.state == "bridge_connected"; }))
        << ProgramOutput();

    if (refusedUntilTheQuit) {
        ASSERT_EQ(AreaOwner(area), owner);
        ASSERT_EQ(simulator->control("DELETE", "/control/faults").status, 200);
    }
    QuitWithinTenSeconds();
    EXPECT_TRUE(StreamingArea().empty()) << simulator->control("GET", "/control/state").body << "\n" << ProgramOutput();
}

INSTANTIATE_TEST_SUITE_P(Recoveries, BridgeOutageProgramTest,
                         ::testing::Values(Recovery{"AreaReleasedWhenTheBridgeAnswers", false},
                                           Recovery{"AreaReleasedByTheQuit", true}),
                         [](const ::testing::TestParamInfo<Recovery>& info) { return info.param.name; });

TEST_F(AreaClaimProgramTest, AStartAnsweredAfterFiveSecondsBeginsTheSession) {
    ASSERT_TRUE(StartProgram({"-swr"})) << ProgramOutput();
    RemoteClient client;
    size_t next = 0;
    ASSERT_TRUE(ConnectWithTheBridgeUp(client, next)) << ProgramOutput();
    ASSERT_TRUE(AddFault(AreaFault(R"("delay_ms":5000,"count":1)")));
    simulator->control("DELETE", "/control/frames");
    const auto asked = std::chrono::steady_clock::now();
    client.Send(R"({"command":"start_sync","data":{"mode":"video"}})");
    const bool streams = FramesArrive(30s * kSanitizerWaitFactor);
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - asked);
    std::printf("%s %lld ms after the start was asked for\n", streams ? "frames arrived" : "no frames",
                static_cast<long long>(took.count()));
    ASSERT_TRUE(streams) << ProgramOutput();
    EXPECT_GE(took, 5s);
    EXPECT_FALSE(StreamingArea().empty());
    EXPECT_TRUE(WaitForStatus(client, next, [](const ProgramStatus& s) { return s.state == "syncing"; }))
        << ProgramOutput();
}

struct GivenUpStart {
    std::string name;
    std::string fault;  // members of the fault on the first area requests, the start
    bool quit;          // the program quits while the start is held
};

void PrintTo(const GivenUpStart& start, std::ostream* out) {
    *out << start.name;
}

class GivenUpStartProgramTest : public AreaClaimProgramTest, public ::testing::WithParamInterface<GivenUpStart> {};

TEST_P(GivenUpStartProgramTest, IsFollowedByTheAreaStop) {
    ASSERT_TRUE(StartProgram({"-swr"})) << ProgramOutput();
    RemoteClient client;
    size_t next = 0;
    ASSERT_TRUE(ConnectWithTheBridgeUp(client, next)) << ProgramOutput();
    ASSERT_TRUE(AddFault(AreaFault(GetParam().fault)));
    client.Send(R"({"command":"start_sync","data":{"mode":"video"}})");
    ASSERT_TRUE(WaitUntil([&] { return AreaRequests("start") > 0; }, 30s * kSanitizerWaitFactor)) << ProgramOutput();
    const int64_t started = AreaRequestTimes("start").front();

    if (GetParam().quit) {
        ASSERT_EQ(AreaRequests("stop"), 0) << "the stop came before the quit";
        QuitWithinTenSeconds();
        if (HasFatalFailure())
            return;
    }
    const auto stopAfterTheStart = [&] {
        for (const int64_t stop : AreaRequestTimes("stop"))
            if (stop >= started)
                return true;
        return false;
    };
    const bool stopped = TestQt::RunEventsUntil(stopAfterTheStart, 15s * kSanitizerWaitFactor);
    EXPECT_TRUE(stopped) << simulator->control("GET", "/control/requests").body << "\n" << ProgramOutput();
    EXPECT_TRUE(StreamingArea().empty()) << ProgramOutput();
}

INSTANTIATE_TEST_SUITE_P(Starts, GivenUpStartProgramTest,
                         // A start on a kept connection that is reset is sent once more on a new one.
                         ::testing::Values(GivenUpStart{"ConnectionResetBeforeTheAnswer", R"("action":"reset","count":2)", false},
                                           GivenUpStart{"HeldAtAQuit", R"("action":"hang","count":1)", true}),
                         [](const ::testing::TestParamInfo<GivenUpStart>& info) { return info.param.name; });

}  // namespace
}  // namespace corvane::test
