// The first start of the real program on a wired LAN: the bridge simulator is found by discovery
// (no simulator mode), and the terms decide when the onboarding may finish.
#include "OnboardingProgramRig.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>

namespace corvane::test {
namespace {

using namespace std::chrono_literals;

TEST_F(OnboardingProgramTest, PairingDuringTheSearchWaitsForTheTermsAndConnectFinishesTheOnboarding) {
    ASSERT_EQ(SimulatorControl("POST", "/control/linkbutton", R"({"seconds":600})").status, 200);
    const size_t registeredBefore = Registrations();
    ASSERT_NO_FATAL_FAILURE(UpToTheSearch());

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
    ASSERT_NO_FATAL_FAILURE(TickTheTerms());
    ASSERT_TRUE(ClickUntil(kConnect, [&] { return GeometryOf(window).width < kOnboardingWidth; }, 30s))
        << ProgramOutput();
    EXPECT_TRUE(WaitUntil([&] { return AgreementStored(); }, 10s));
    EXPECT_TRUE(WaitUntil([&] { return !AnalyticsEventsOfType(*analytics, "nav_onboard_acceptterms").empty(); }, 30s));
    // Started with the test switch: the simulator's test root is trusted.
    EXPECT_EQ(ProgramLog().find(kUntrustedBridge), std::string::npos) << ProgramOutput();
}

TEST_F(OnboardingProgramTest, ThePushLinkWaitRunningOutSearchesAgainAndALaterPressPairs) {
    const size_t registeredBefore = Registrations();
    UpToThePushLinkWait();
    ASSERT_FALSE(HasFatalFailure());
    BackOnTheSearchPage();
    ASSERT_FALSE(HasFatalFailure());
    const size_t keyRequestsAtTheEnd = KeyRequests();
    // The new search finds the bridge and asks it for a key once more.
    ASSERT_TRUE(WaitForLog("ID_FINISH_SEARCH_BRIDGES_FOUND", 40s, 2)) << "no new search\n" << ProgramOutput();
    EXPECT_TRUE(WaitUntil([&] { return KeyRequests() > keyRequestsAtTheEnd; }, 30s))
        << SimulatorControl("GET", "/control/requests").body;
    // The page says what the new search found, beside Connect: the wait that ran out is old news.
    std::pair<std::string, std::string> shown;
    EXPECT_TRUE(WaitForSearchPage(kOneBridge, kConnectLabel, 10s, shown))
        << "the search page says \"" << shown.first << "\" beside \"" << shown.second << "\"";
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

// The bridge stops answering discovery during the push-link wait: the new search shows itself
// searching, finds nothing, and only then does the page give the wait that ran out as the reason,
// beside Retry search.
TEST_F(OnboardingProgramTest, ThePushLinkWaitRunningOutWithTheBridgeGoneSaysWhyBesideRetrySearch) {
    UpToThePushLinkWait();
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_EQ(SimulatorControl("POST", "/control/faults", R"({"path":"/api/nouser/config","status":404})").status, 200);
    BackOnTheSearchPage();
    ASSERT_FALSE(HasFatalFailure());
    std::pair<std::string, std::string> shown;
    EXPECT_TRUE(WaitUntil(
        [&] {
            shown = SearchPage();
            return shown.first == kSearching;
        },
        10s))
        << "the new search shows \"" << shown.first << "\"";
    SaveScreenshot("onboarding-push-link-timeout-searching.png");
    EXPECT_TRUE(WaitForSearchPage(kPushLinkTimedOut, kRetrySearch, 120s, shown))
        << "the search page says \"" << shown.first << "\" beside \"" << shown.second << "\"\n"
        << ProgramOutput();
    SaveScreenshot("onboarding-push-link-timeout-nothing-found.png");
}

// A bridge whose certificate cannot be verified cannot be paired with: the first start's search
// ends as a search that found nothing (the page offers the address field and Retry search) in the
// time such a search takes, and the log says why. Without the test switch the simulator's test root
// is a root the program does not know, as for the shipped program; with it, the leaf presented is
// expired, self-signed or made out to another name (an interception).
struct Unverified {
    const char* name;
    const char* leaf;  // the simulator's leaf certificate beside its test PKI; empty: its own
    bool testSwitch;
    int language;
    const char* why;  // the verification result the log gives
    const char* noBridge;
    const char* retry;
};

void PrintTo(const Unverified& row, std::ostream* out) { *out << row.name; }

class OnboardingUnverifiedBridgeTest : public OnboardingProgramTest, public ::testing::WithParamInterface<Unverified> {
protected:
    OnboardingUnverifiedBridgeTest() {
        const std::string leaf = GetParam().leaf;
        if (!leaf.empty()) {
            const std::string pki = bridge_sim_pki(kBridgeId);
            options.simulatorArguments = {"--cert", pki + "/" + leaf + ".pem", "--key", pki + "/" + leaf + ".key"};
        }
    }

    void EditConfiguration(rapidjson::Document& config) override {
        OnboardingProgramTest::EditConfiguration(config);
        config["App"]["Language"].SetInt(GetParam().language);
    }
};

TEST_P(OnboardingUnverifiedBridgeTest, TheSearchEndsWithNoBridgeFoundAndTheLogSaysWhy) {
    StartAtTheTerms(GetParam().testSwitch ? std::vector<std::string>{"-test"} : std::vector<std::string>{});
    ASSERT_FALSE(HasFatalFailure());
    std::optional<Point> search;
    ASSERT_TRUE(WaitUntil([&] { return (search = CentreOf("searchButton")).has_value(); }, 30s)) << ProgramOutput();
    ASSERT_TRUE(ClickUntil(*search, [&] { return ProgramLog().find("Onboarding step 1") != std::string::npos; }))
        << ProgramOutput();
    const auto searchStart = std::chrono::steady_clock::now();
    std::pair<std::string, std::string> shown;
    ASSERT_TRUE(WaitForSearchPage(GetParam().noBridge, GetParam().retry, 120s, shown))
        << "the search page says \"" << shown.first << "\" beside \"" << shown.second << "\"\n"
        << SimulatorControl("GET", "/control/requests").body << ProgramOutput();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - searchStart).count();
    RecordProperty("search_seconds", std::to_string(seconds));
    SaveScreenshot(std::string("onboarding-unverified-") + GetParam().name + ".png");

    const std::string log = ProgramLog();
    EXPECT_NE(log.find("left out of the search: its certificate could not be verified"), std::string::npos) << log;
    EXPECT_NE(log.find(std::string("verification result: ") + GetParam().why), std::string::npos) << log;
    // The search is over: no new search asks the bridge again, and the page stays as it is.
    const size_t probes = DiscoveryProbes();
    TestQt::RunEventsUntil([] { return false; }, 15s);
    EXPECT_EQ(DiscoveryProbes(), probes) << SimulatorControl("GET", "/control/requests").body;
    EXPECT_EQ(SearchPage(), std::make_pair(std::string(GetParam().noBridge), std::string(GetParam().retry)));
    // Nothing that carries a secret went to the bridge: it was never asked for a key.
    EXPECT_EQ(KeyRequests(), 0u) << SimulatorControl("GET", "/control/requests").body;
}

const std::string kLeaf = std::string("leaf-") + ProgramRig::kBridgeId;
const std::string kExpiredLeaf = kLeaf + "-expired";
const std::string kSelfSignedLeaf = kLeaf + "-selfsigned";

INSTANTIATE_TEST_SUITE_P(
    Certificates, OnboardingUnverifiedBridgeTest,
    ::testing::Values(
        Unverified{"UnknownRoot", "", false, 0, "unable to get local issuer certificate", OnboardingProgramTest::kNoBridge,
                   OnboardingProgramTest::kRetrySearch},
        Unverified{"UnknownRootGerman", "", false, 2, "unable to get local issuer certificate",
                   "Es wurde keine Qir Bridge gefunden. Stelle sicher, dass dein Computer und die Qir Bridge mit "
                   "demselben Netzwerk verbunden sind.",
                   "Suche wiederholen"},
        Unverified{"Expired", kExpiredLeaf.c_str(), true, 0, "certificate has expired", OnboardingProgramTest::kNoBridge,
                   OnboardingProgramTest::kRetrySearch},
        Unverified{"SelfSigned", kSelfSignedLeaf.c_str(), true, 0, "self-signed certificate", OnboardingProgramTest::kNoBridge,
                   OnboardingProgramTest::kRetrySearch},
        Unverified{"Intercepted", "leaf-wrongcn", true, 0, "hostname mismatch", OnboardingProgramTest::kNoBridge,
                   OnboardingProgramTest::kRetrySearch}),
    [](const ::testing::TestParamInfo<Unverified>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace corvane::test
