// The first start of the real program on a wired LAN: the bridge simulator is found by discovery
// (no simulator mode), and the terms decide when the onboarding may finish.
#include "common/app/ProgramAnalyticsPeer.h"
#include "common/program/ProgramRigTest.h"
#include "common/qt/EventLoop.h"
#include "tools/online-peer/OnlinePeer.h"

#include <gtest/gtest.h>

#include <rapidjson/document.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

namespace corvane::test {
namespace {

using namespace std::chrono_literals;

// Points of the onboarding window (its content is 1218 by 720; the step pages sit in the centred
// panel's right 400 by 390 pixels).
struct Point {
    int x;
    int y;
};
constexpr Point kSearchForBridge{633, 431};
constexpr Point kTermsBox{564, 315};
constexpr Point kConnect{724, 504};
constexpr int kOnboardingWidth = 1218;
// What the program logs when the bridge's certificate does not lead to a root it trusts.
constexpr const char* kUntrustedBridge = "verification result: unable to get local issuer certificate";

class OnboardingProgramTest : public ProgramRigTest {
protected:
    OnboardingProgramTest() {
        options.privateBuses = false;
        options.bridgeOnLan = true;
    }

    void SetUp() override {
        ProgramRigTest::SetUp();
        if (HasFatalFailure()) return;
        analytics = StartAnalyticsPeer(*this);
        ASSERT_TRUE(analytics) << "the analytics peer's test PKI could not be made";
    }

    void EditConfiguration(rapidjson::Document& config) override {
        config["Core"]["UseSimulator"].SetBool(false);
        config["App"]["Agreement"].SetBool(false);
        config["App"]["PublicControlEnabled"].SetBool(false);
    }

    // The program's first start, up to its onboarding window. The test switch makes it trust the
    // simulator's test roots outside simulator mode.
    void StartAtTheTerms(const std::vector<std::string>& arguments = {"-test"}) {
        ASSERT_TRUE(StartProgram(arguments)) << ProgramOutput();
        ASSERT_TRUE(WaitUntil([&] { return GeometryOf(MainWindow()).width == kOnboardingWidth; }, 60s))
            << "no onboarding window\n" << ProgramOutput();
        window = MainWindow();
    }

    // Clicks until `done` holds (the window may still be drawing itself for the first time).
    bool ClickUntil(Point point, const std::function<bool()>& done, std::chrono::milliseconds timeout = 20s) {
        return TestQt::RunEventsUntil(
            [&] {
                display.run({"xdotool", "mousemove", "--window", window, std::to_string(point.x),
                             std::to_string(point.y), "click", "1"});
                return TestQt::RunEventsUntil(done, 2s);
            },
            timeout);
    }
    void Click(Point point) {
        display.run({"xdotool", "mousemove", "--window", window, std::to_string(point.x), std::to_string(point.y),
                     "click", "1"});
    }

    // Whether the stored configuration holds the agreement (the program saves it on its next tick).
    bool AgreementStored() const {
        rapidjson::Document config;
        const std::string text = ScratchFolder::read(DataFile("config.json"));
        config.Parse(text.c_str());
        return !config.HasParseError() && config.IsObject() && config.HasMember("App") &&
               config["App"].HasMember("Agreement") && config["App"]["Agreement"].IsBool() &&
               config["App"]["Agreement"].GetBool();
    }

    // The requests for an application key (push-link) that the simulator received so far.
    size_t KeyRequests() const { return OccurrencesOf(SimulatorControl("GET", "/control/requests").body, "\"POST\""); }

    // The applications registered on the bridge.
    size_t Registrations() const {
        return OccurrencesOf(SimulatorControl("GET", "/control/state").body, "\"username\"");
    }

    std::unique_ptr<corvane::peer::OnlinePeer> analytics;
    std::string window;
};

TEST_F(OnboardingProgramTest, PairingDuringTheSearchWaitsForTheTermsAndConnectFinishesTheOnboarding) {
    ASSERT_EQ(SimulatorControl("POST", "/control/linkbutton", R"({"seconds":600})").status, 200);
    const size_t registeredBefore = Registrations();
    StartAtTheTerms();
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(ClickUntil(kSearchForBridge, [&] { return ProgramLog().find("Onboarding step 1") != std::string::npos; }))
        << ProgramOutput();

    // The search finds the bridge and pairs with it (its button is pressed), the box unticked.
    ASSERT_TRUE(WaitUntil([&] { return Registrations() > registeredBefore; }, 90s))
        << SimulatorControl("GET", "/control/requests").body << ProgramOutput();
    // Time to read the bridge and move on, were it to move on by itself.
    TestQt::RunEventsUntil([] { return false; }, 8s);
    SaveScreenshot("onboarding-paired-before-the-terms.png");
    EXPECT_FALSE(AgreementStored());
    EXPECT_EQ(GeometryOf(window).width, kOnboardingWidth) << "the onboarding finished without the terms";
    EXPECT_TRUE(analytics->AnalyticsBodies(true).empty()) << "events were sent before the terms were accepted";

    // Ticked, then Connect: the paired bridge is taken and the onboarding ends (one area).
    Click(kTermsBox);
    ASSERT_TRUE(ClickUntil(kConnect, [&] { return GeometryOf(window).width < kOnboardingWidth; }, 30s))
        << ProgramOutput();
    EXPECT_TRUE(WaitUntil([&] { return AgreementStored(); }, 10s));
    EXPECT_TRUE(WaitUntil([&] { return !AnalyticsEventsOfType(*analytics, "nav_onboard_acceptterms").empty(); }, 30s));
    // Started with the test switch: the simulator's test root is trusted.
    EXPECT_EQ(ProgramLog().find(kUntrustedBridge), std::string::npos) << ProgramOutput();
}

// The simulator's certificates come from a test root. Outside simulator mode the program trusts it
// only when started with its test switch: without it the bridge's certificate fails verification.
TEST_F(OnboardingProgramTest, WithoutTheTestSwitchTheTestRootsAreNotTrusted) {
    StartAtTheTerms({});
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(ClickUntil(kSearchForBridge, [&] { return ProgramLog().find("Onboarding step 1") != std::string::npos; }))
        << ProgramOutput();
    // The first request that needs the bridge's certificate asks it for a key.
    ASSERT_TRUE(WaitForLog(kUntrustedBridge, 90s)) << ProgramOutput();
    // The refused certificate is not trusted afterwards either: the search goes on asking (once a
    // second), and every key request still fails in the handshake, so none reaches the bridge.
    ASSERT_TRUE(WaitForLog(kUntrustedBridge, 30s, 4)) << ProgramOutput();
    EXPECT_EQ(KeyRequests(), 0u) << SimulatorControl("GET", "/control/requests").body;
}

TEST_F(OnboardingProgramTest, ThePushLinkWaitRunningOutSearchesAgainAndALaterPressPairs) {
    const size_t registeredBefore = Registrations();
    StartAtTheTerms();
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(ClickUntil(kSearchForBridge, [&] { return ProgramLog().find("Onboarding step 1") != std::string::npos; }))
        << ProgramOutput();
    // The page slides in (200 ms) before its box can be hit.
    TestQt::RunEventsUntil([] { return false; }, 1s);
    Click(kTermsBox);
    TestQt::RunEventsUntil([] { return false; }, 1s);
    SaveScreenshot("onboarding-ticked.png");
    // Found: the search has started asking the bridge for a key (its button is not pressed).
    ASSERT_TRUE(WaitUntil([&] { return SimulatorControl("GET", "/control/requests").body.find("\"POST\"") !=
                                       std::string::npos; }, 90s))
        << ProgramOutput();
    ASSERT_TRUE(ClickUntil(kConnect, [&] { return ProgramLog().find("Onboarding step 2") != std::string::npos; }, 30s))
        << ProgramOutput();
    SaveScreenshot("onboarding-push-link-wait.png");

    // 30 seconds counted by the 33 ms ticks, which a loaded machine delays.
    ASSERT_TRUE(WaitForLog("The push-link wait ran out", 75s)) << ProgramOutput();
    const size_t keyRequestsAtTheEnd = KeyRequests();
    // Back on the bridge page, which searches again, finds the bridge and asks it for a key once more.
    const auto ranOut = ProgramLog().find("The push-link wait ran out");
    ASSERT_TRUE(WaitUntil([&] { return ProgramLog().find("Onboarding step 1", ranOut) != std::string::npos; }, 10s))
        << ProgramOutput();
    ASSERT_TRUE(WaitForLog("ID_FINISH_SEARCH_BRIDGES_FOUND", 40s, 2)) << "no new search\n" << ProgramOutput();
    EXPECT_TRUE(WaitUntil([&] { return KeyRequests() > keyRequestsAtTheEnd; }, 30s))
        << SimulatorControl("GET", "/control/requests").body;
    TestQt::RunEventsUntil([] { return false; }, 1s);
    SaveScreenshot("onboarding-push-link-timeout.png");
    EXPECT_EQ(Registrations(), registeredBefore);
    EXPECT_FALSE(AgreementStored());

    // A press now pairs through that search; the box is still ticked, so the onboarding ends (one area).
    ASSERT_EQ(SimulatorControl("POST", "/control/linkbutton", R"({"seconds":60})").status, 200);
    EXPECT_TRUE(WaitUntil([&] { return Registrations() > registeredBefore; }, 60s))
        << SimulatorControl("GET", "/control/requests").body << ProgramOutput();
    EXPECT_TRUE(WaitUntil([&] { return GeometryOf(window).width < kOnboardingWidth; }, 30s)) << ProgramOutput();
    EXPECT_TRUE(WaitUntil([&] { return AgreementStored(); }, 10s));
}

}  // namespace
}  // namespace corvane::test
