// The user stops Video and the bridge, otherwise healthy, refuses that stop (503): the area stays
// claimed for the program at the bridge, and the program keeps the stop for later, as it keeps the
// stops of areas it finds left claimed. It sends it again at each connection check while it stays
// connected, at the next contact (a reconnection after an outage) and at the quit: the area is free,
// never claimed with nothing streamed. The rows of the contact and the quit refuse every stop until
// then, so that the checks before cannot free the area.

#include "AreaClaimRig.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <ostream>
#include <string>

namespace corvane::test {
namespace {

using namespace std::chrono_literals;

enum class Then { Quit, Reconnection, ConnectionChecks };

struct RefusedStop {
    std::string name;
    Then then;
    // The area's stops the bridge refuses, the user's first; 0: every one until the row lets go.
    int refusals;
};

void PrintTo(const RefusedStop& row, std::ostream* out) {
    *out << row.name;
}

class RefusedStopProgramTest : public AreaClaimRig<ProgramWithoutBusesTest>,
                               public ::testing::WithParamInterface<RefusedStop> {
protected:
    // The bridge lost (every request 503) until the program says so, then back, with every fault
    // gone: a reconnection.
    void LoseTheBridgeAndBringItBack(RemoteClient& client, size_t& next) {
        ASSERT_TRUE(AddFault(R"({"path":"/*","status":503})"));
        ASSERT_TRUE(WaitForStatus(client, next, [](const ProgramStatus& s) { return s.state == "bridge_disconnected"; },
                                  60s * kSanitizerWaitFactor))
            << ProgramOutput();
        ASSERT_TRUE(ClearFaults());
        ASSERT_TRUE(WaitForStatus(client, next, [](const ProgramStatus& s) { return s.state == "bridge_connected"; },
                                  60s * kSanitizerWaitFactor))
            << ProgramOutput();
    }

    // While the program stays connected: the area free within three connection checks (15 s apart)
    // after the refused stop, each refusal spent on a stop.
    void ExpectFreedByTheChecks(const std::string& area, RemoteClient& client, int stopsBefore) {
        const auto refused = std::chrono::steady_clock::now();
        const bool released =
            TestQt::RunEventsUntil([&] { return AreaOwner(area).empty(); }, 45s * kSanitizerWaitFactor);
        const auto took =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - refused);
        std::printf("%s %lld ms after the user's refused stop\n",
                    released ? "the area was free" : "the area was still claimed",
                    static_cast<long long>(took.count()));
        EXPECT_TRUE(released) << simulator->control("GET", "/control/requests").body << "\n" << ProgramOutput();
        EXPECT_GE(AreaRequests("stop") - stopsBefore, GetParam().refusals + 1);
        ASSERT_TRUE(program.Running()) << ProgramOutput();
        EXPECT_TRUE(NewestStatusSays(client, "bridge_connected")) << ProgramOutput();
    }
};

TEST_P(RefusedStopProgramTest, TheAreaIsFreeAfterwards) {
    VideoSession session;
    StartAndStreamVideo(session);
    if (HasFatalFailure())
        return;

    // Only the area's requests are refused; the bridge answers everything else.
    const int refusals = GetParam().refusals;
    ASSERT_TRUE(AddFault(AreaFault(refusals > 0 ? R"("status":503,"count":)" + std::to_string(refusals)
                                                : std::string(R"("status":503)"))));
    const int stopsBefore = AreaRequests("stop");
    session.client.Send(R"({"command":"stop_sync"})");
    ASSERT_TRUE(WaitForStatus(session.client, session.next, [](const ProgramStatus& s) {
        return s.state == "bridge_connected";
    })) << ProgramOutput();
    ASSERT_TRUE(WaitUntil([&] { return AreaRequests("stop") > stopsBefore; }, 30s * kSanitizerWaitFactor))
        << ProgramOutput();
    const int refusedStops = AreaRequests("stop");

    switch (GetParam().then) {
    case Then::ConnectionChecks:
        ExpectFreedByTheChecks(session.area, session.client, stopsBefore);
        break;
    case Then::Reconnection: {
        ASSERT_EQ(AreaOwner(session.area), session.owner) << "the bridge took the stop";
        LoseTheBridgeAndBringItBack(session.client, session.next);
        if (HasFatalFailure())
            return;
        const auto back = std::chrono::steady_clock::now();
        const bool released =
            TestQt::RunEventsUntil([&] { return AreaOwner(session.area).empty(); }, 15s * kSanitizerWaitFactor);
        const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - back);
        std::printf("%s %lld ms after the program said it was connected again\n",
                    released ? "the area was free" : "the area was still claimed", static_cast<long long>(took.count()));
        EXPECT_TRUE(released) << simulator->control("GET", "/control/state").body << "\n" << ProgramOutput();
        EXPECT_FALSE(NewestStatusSays(session.client, "syncing"));
        break;
    }
    case Then::Quit:
        ASSERT_EQ(AreaOwner(session.area), session.owner) << "the bridge took the stop";
        ASSERT_TRUE(ClearFaults());
        break;
    }
    QuitWithinTenSeconds();
    std::printf("stops sent after the user's: %d\n", AreaRequests("stop") - refusedStops);
    EXPECT_TRUE(StreamingArea().empty()) << simulator->control("GET", "/control/requests").body << "\n"
                                         << ProgramOutput();
}

INSTANTIATE_TEST_SUITE_P(
    Roads, RefusedStopProgramTest,
    ::testing::Values(RefusedStop{"ThenTheQuit", Then::Quit, 0},
                      RefusedStop{"ThenAReconnectionAndTheQuit", Then::Reconnection, 0},
                      RefusedStop{"ThenTheConnectionChecks", Then::ConnectionChecks, 1},
                      // The check right after the user's stop is refused too: the next one frees it.
                      RefusedStop{"ThenTheConnectionChecksPastASecondRefusal", Then::ConnectionChecks, 2}),
    [](const ::testing::TestParamInfo<RefusedStop>& info) { return info.param.name; });

}  // namespace
}  // namespace corvane::test
