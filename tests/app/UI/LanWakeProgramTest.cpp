// On a wired LAN, after the onboarding paired the program with the bridge it found there (trusted
// through the test switch): Video syncs, the computer sleeps, the bridge's link goes down meanwhile
// and comes back 25 s after the wake, when the wake's connect has searched and given up. The
// connect that follows the network's return is taken: the remote control says connected and the
// session the sleep interrupted resumes (frames at the simulator) within 15 s of the link's return.
// A wake whose requests the bridge holds until 5 s after it resumes within 20 s of the bridge's
// answering again.
#include "OnboardingProgramRig.h"

#include "common/wait/SanitizerPace.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <string>

namespace corvane::test {
namespace {

using namespace std::chrono_literals;

class LanWakeProgramTest : public OnboardingProgramTest {
protected:
    static constexpr const char* kLink = "eth0";

    LanWakeProgramTest() {
        options.privateBuses = true;
        // The entertainment stream goes to the bridge's address on the LAN, as a bridge has it.
        options.simulatorArguments = {"--dtls", std::string(NetworkNamespacePair::bridge_ip) + ":2100"};
    }

    void EditConfiguration(rapidjson::Document& config) override {
        OnboardingProgramTest::EditConfiguration(config);
        config["App"]["PublicControlEnabled"].SetBool(true);
    }

    // The first start's onboarding: the search finds the bridge, pairs with it (its button is
    // pressed) and Connect takes it.
    void PairThroughTheOnboarding() {
        ASSERT_EQ(SimulatorControl("POST", "/control/linkbutton", R"({"seconds":600})").status, 200);
        const size_t registeredBefore = Registrations();
        StartAtTheTerms();
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_TRUE(ClickUntil(kSearchForBridge,
                               [&] { return ProgramLog().find("Onboarding step 1") != std::string::npos; }))
            << ProgramOutput();
        ASSERT_NO_FATAL_FAILURE(TickTheTerms());
        ASSERT_TRUE(WaitUntil([&] { return Registrations() > registeredBefore; }, 90s)) << ProgramOutput();
        ASSERT_TRUE(ClickUntil(kConnect, [&] { return GeometryOf(window).width < kOnboardingWidth; }, 30s))
            << ProgramOutput();
    }

    bool SetBridgeLink(bool up) const { return lanBridge->setLinkUp(kLink, up); }

    // Video syncs, then the computer sleeps and wakes; `away` takes the bridge away after the sleep.
    void SleepAndWakeWhileSyncing(RemoteClient& client, const std::function<void()>& away) {
        size_t next = 0;
        ASSERT_TRUE(StartVideoSession(client, next)) << ProgramOutput();
        area = StreamingArea();
        const int taken = logind->InhibitorsTaken();
        logind->PrepareForSleep(true);
        ASSERT_TRUE(WaitUntil([&] { return logind->InhibitorsReleased() == taken; }, 15s)) << ProgramOutput();
        away();
        ASSERT_FALSE(HasFatalFailure());
        logind->PrepareForSleep(false);
        woke = std::chrono::steady_clock::now();
    }

    // The bridge stays away `length` from the wake: that is the case, not a wait for the program.
    void StayAway(std::chrono::milliseconds length) {
        TestQt::RunEventsUntil([&] { return std::chrono::steady_clock::now() - woke >= length; }, length + 1s);
    }

    // Once `back` has brought the bridge back: connected, and the session the sleep interrupted
    // resumes (frames at the simulator, to the same area) within `limit`.
    void ExpectResumedWithin(RemoteClient& client, std::chrono::milliseconds limit, const std::function<bool()>& back) {
        SimulatorControl("DELETE", "/control/frames");
        size_t next = client.messages.size();
        ASSERT_TRUE(back());
        const auto returned = std::chrono::steady_clock::now();
        const auto since = [&] {
            return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - returned);
        };
        const auto connected = WaitForStatus(
            client, next, [](const ProgramStatus& s) { return s.state == "bridge_connected" || s.state == "syncing"; },
            limit * kSanitizerWaitFactor);
        const auto connectedAfter = since();
        const bool resumed = connected &&
                             WaitForStatus(
                                 client, next, [](const ProgramStatus& s) { return s.state == "syncing"; },
                                 limit * kSanitizerWaitFactor - connectedAfter)
                                 .has_value() &&
                             FramesArrive(5s);
        std::printf("%s %lld ms after the bridge came back; %s %lld ms after it\n",
                    connected ? "connected" : "still not connected", static_cast<long long>(connectedAfter.count()),
                    resumed ? "frames reached the area" : "no session resumed",
                    static_cast<long long>(since().count()));
        ASSERT_TRUE(connected) << ::testing::PrintToString(client.messages) << "\n" << ProgramOutput();
        EXPECT_TRUE(resumed) << ::testing::PrintToString(client.messages) << "\n" << ProgramOutput();
        EXPECT_EQ(StreamingArea(), area);
    }

    std::string area;
    std::chrono::steady_clock::time_point woke;
};

TEST_F(LanWakeProgramTest, TheConnectAfterTheLinkReturnsConnectsAndResumesTheSession) {
    ASSERT_NO_FATAL_FAILURE(PairThroughTheOnboarding());
    RemoteClient client;
    ASSERT_NO_FATAL_FAILURE(SleepAndWakeWhileSyncing(client, [&] {
        ASSERT_TRUE(SetBridgeLink(false));
        ASSERT_TRUE(WaitForLog("[QirAPI.OnNetworkDisconnected]", 15s)) << ProgramOutput();
    }));
    StayAway(25s);
    ASSERT_FALSE(NewestStatusSays(client, "bridge_connected")) << "the lost link was not seen";
    ExpectResumedWithin(client, 15s, [&] { return SetBridgeLink(true); });
}

// Every request held from the sleep until 5 s after the wake, never answered (a bridge booting, or
// a connection a hand-over left half-open): the wake's first contact runs to its bound.
TEST_F(LanWakeProgramTest, AWakeTheBridgeHoldsResumesTheSessionSoonAfterItAnswers) {
    ASSERT_NO_FATAL_FAILURE(PairThroughTheOnboarding());
    RemoteClient client;
    ASSERT_NO_FATAL_FAILURE(SleepAndWakeWhileSyncing(client, [&] {
        ASSERT_EQ(SimulatorControl("POST", "/control/faults", R"({"path":"/*","action":"hang"})").status, 200);
    }));
    StayAway(5s);
    ExpectResumedWithin(client, 20s, [&] { return SimulatorControl("DELETE", "/control/faults").status == 200; });
}

}  // namespace
}  // namespace corvane::test
