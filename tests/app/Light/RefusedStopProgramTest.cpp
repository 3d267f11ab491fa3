// The user stops Video and the bridge, otherwise healthy, refuses that one stop (503): the area stays
// claimed for the program at the bridge, and the program keeps the stop for later, as it keeps the
// stops of areas it finds left claimed. It sends it again at the connection checks while it stays
// connected, at the next contact (a reconnection after an outage) and at the quit: the area is free,
// never claimed with nothing streamed.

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
};

void PrintTo(const RefusedStop& row, std::ostream* out) {
    *out << row.name;
}

class RefusedStopProgramTest : public AreaClaimRig<ProgramWithoutBusesTest>,
                               public ::testing::WithParamInterface<RefusedStop> {
protected:
    // The bridge lost (every request 503) until the program says so, then back: a reconnection.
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
};

TEST_P(RefusedStopProgramTest, TheAreaIsFreeAfterwards) {
    RemoteClient client;
    size_t next = 0;
    std::string area;
    StartAndStreamVideo(client, next, area);
    if (HasFailure())
        return;

    // One refusal, of the user's stop only; the bridge answers everything else.
    ASSERT_TRUE(AddFault(AreaFault(R"("status":503,"count":1)")));
    const int stopsBefore = AreaRequests("stop");
    client.Send(R"({"command":"stop_sync"})");
    ASSERT_TRUE(WaitForStatus(client, next, [](const ProgramStatus& s) { return s.state == "bridge_connected"; }))
        << ProgramOutput();
    ASSERT_TRUE(WaitUntil([&] { return AreaRequests("stop") > stopsBefore; }, 30s * kSanitizerWaitFactor))
        << ProgramOutput();
    // The one refusal was spent on that stop (the checks may send the next one at any moment).
    ASSERT_EQ(simulator->control("GET", "/control/faults").body, "[]") << "the stop was not refused";
    const int refusedStops = AreaRequests("stop");

    if (GetParam().then == Then::Reconnection) {
        LoseTheBridgeAndBringItBack(client, next);
        if (HasFatalFailure())
            return;
        const auto back = std::chrono::steady_clock::now();
        const bool released =
            TestQt::RunEventsUntil([&] { return AreaOwner(area).empty(); }, 15s * kSanitizerWaitFactor);
        const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - back);
        std::printf("%s %lld ms after the program said it was connected again\n",
                    released ? "the area was free" : "the area was still claimed", static_cast<long long>(took.count()));
        EXPECT_TRUE(released) << simulator->control("GET", "/control/state").body << "\n" << ProgramOutput();
        EXPECT_FALSE(NewestStatusSays(client, "syncing"));
    }
    if (GetParam().then == Then::ConnectionChecks) {
        // Three connection checks at the program's 15 s interval.
        const auto refused = std::chrono::steady_clock::now();
        const bool released =
            TestQt::RunEventsUntil([&] { return AreaOwner(area).empty(); }, 45s * kSanitizerWaitFactor);
        const auto took =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - refused);
        std::printf("%s %lld ms after the refused stop\n",
                    released ? "the area was free" : "the area was still claimed",
                    static_cast<long long>(took.count()));
        EXPECT_TRUE(released) << simulator->control("GET", "/control/requests").body << "\n" << ProgramOutput();
        ASSERT_TRUE(program.Running()) << ProgramOutput();
        EXPECT_TRUE(NewestStatusSays(client, "bridge_connected")) << ProgramOutput();
    }
    QuitWithinTenSeconds();
    std::printf("stops sent after the refused one: %d\n", AreaRequests("stop") - refusedStops);
    EXPECT_TRUE(StreamingArea().empty()) << simulator->control("GET", "/control/requests").body << "\n"
                                         << ProgramOutput();
}

INSTANTIATE_TEST_SUITE_P(Roads, RefusedStopProgramTest,
                         ::testing::Values(RefusedStop{"ThenTheQuit", Then::Quit},
                                           RefusedStop{"ThenAReconnectionAndTheQuit", Then::Reconnection},
                                           RefusedStop{"ThenTheConnectionChecks", Then::ConnectionChecks}),
                         [](const ::testing::TestParamInfo<RefusedStop>& info) { return info.param.name; });

}  // namespace
}  // namespace corvane::test
