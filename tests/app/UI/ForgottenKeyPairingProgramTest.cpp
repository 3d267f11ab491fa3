// The bridge forgets this computer while Video syncs (its applications back to its fixture's): the
// window leads to the push-link page, and the user does not press the button within its 30 s. The
// search after the wait then offers the bridge beside Connect, whether it comes right after the wait
// or from "Retry search" (the bridge was not found at first), instead of searching for minutes while
// pairing in the background or finding nothing with the bridge on the LAN. One press of the link
// button then makes one key at the bridge, and the program is connected again.
#include "OnboardingProgramRig.h"

#include "common/netns/NetworkNamespacePair.h"
#include "common/walk/ItemTree.h"
#include "common/wait/SanitizerPace.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <optional>
#include <ostream>
#include <string>
#include <utility>

namespace corvane::test {
namespace {

using namespace std::chrono_literals;

constexpr const char* kForgotThisComputer = "no longer knows this computer. Press the push-link button";
constexpr const char* kDiscoveryFault = R"({"path":"/api/nouser/config","status":404})";

struct AfterTheWait {
    std::string name;
    // The bridge does not answer discovery from the push-link page on, until the page offers
    // "Retry search".
    bool hiddenUntilRetry;
};

bool PageShowsText(const walk::ItemTree& tree, const std::string& needle) {
    for (const auto& item : tree.items) {
        if (item.shown && item.isText && item.opacity > 0 && item.text.find(needle) != std::string::npos)
            return true;
    }
    return false;
}

void PrintTo(const AfterTheWait& row, std::ostream* out) {
    *out << row.name;
}

class ForgottenKeyPairingProgramTest : public OnboardingProgramTest,
                                       public ::testing::WithParamInterface<AfterTheWait> {
protected:
    // The stream's port on the bridge's LAN address, so that Video streams there.
    ForgottenKeyPairingProgramTest() { options.simulatorArguments = {"--dtls", std::string(NetworkNamespacePair::bridge_ip) + ":2100"}; }

    void EditConfiguration(rapidjson::Document& config) override {
        OnboardingProgramTest::EditConfiguration(config);
        config["App"]["PublicControlEnabled"].SetBool(true);
    }

    // The first start on the LAN up to the end of the onboarding: found, ticked, paired (the button
    // pressed for this pairing only), Connect.
    void PairedByTheFirstStart() {
        ASSERT_EQ(SimulatorControl("POST", "/control/linkbutton", R"({"seconds":600})").status, 200);
        const size_t registeredBefore = Registrations();
        ASSERT_NO_FATAL_FAILURE(UpToTheSearch());
        ASSERT_NO_FATAL_FAILURE(TickTheTerms());
        ASSERT_TRUE(WaitUntil([&] { return Registrations() > registeredBefore; }, 90s)) << ProgramOutput();
        ASSERT_EQ(SimulatorControl("DELETE", "/control/linkbutton").status, 200);
        ASSERT_TRUE(ClickUntil(kConnect, [&] { return GeometryOf(window).width < kOnboardingWidth; }, 30s))
            << ProgramOutput();
    }

    // Clicks the shown item with this object name until `done` holds.
    bool ClickItemUntil(const std::string& name, const std::function<bool()>& done) {
        std::optional<Point> at;
        if (!WaitUntil([&] { return (at = CentreOf(name)).has_value(); }, 10s))
            return false;
        return ClickUntil(*at, done);
    }

    std::string SearchPageSays(const std::pair<std::string, std::string>& shown) const {
        return "the search page says \"" + shown.first + "\" beside \"" + shown.second + "\"\n";
    }
};

TEST_P(ForgottenKeyPairingProgramTest, TheSearchAfterThePushLinkWaitOffersTheBridgeAndOnePressMakesOneKey) {
    const AfterTheWait& row = GetParam();
    ASSERT_NO_FATAL_FAILURE(PairedByTheFirstStart());
    RemoteClient client;
    size_t next = 0;
    ASSERT_TRUE(StartVideoSession(client, next)) << ProgramOutput();

    // The bridge forgets every application paired since its fixture: this computer's key is refused.
    ASSERT_EQ(SimulatorControl("POST", "/control/reset").status, 200);
    const size_t registered = Registrations();
    const size_t stepsBefore = OccurrencesOf(ProgramLog(), "Onboarding step 2");
    ASSERT_TRUE(WaitUntil([&] { return OccurrencesOf(ProgramLog(), "Onboarding step 2") > stepsBefore; },
                          60s * kSanitizerWaitFactor))
        << "no push-link page\n"
        << ProgramOutput();
    EXPECT_TRUE(probe.LookUntil([](const walk::ItemTree& tree) { return PageShowsText(tree, kForgotThisComputer); }, 25s))
        << "the push-link page does not say why";
    if (row.hiddenUntilRetry) {
        ASSERT_EQ(SimulatorControl("POST", "/control/faults", kDiscoveryFault).status, 200);
    }
    ASSERT_NO_FATAL_FAILURE(BackOnTheSearchPage());

    std::pair<std::string, std::string> shown;
    if (row.hiddenUntilRetry) {
        ASSERT_TRUE(WaitForSearchPage(kPushLinkTimedOut, kRetrySearch, 120s, shown))
            << SearchPageSays(shown) << ProgramOutput();
        ASSERT_EQ(SimulatorControl("DELETE", "/control/faults").status, 200);
        const size_t searches = OccurrencesOf(ProgramLog(), "ID_START_SEARCHING");
        ASSERT_TRUE(ClickItemUntil("connectButton",
                                   [&] { return OccurrencesOf(ProgramLog(), "ID_START_SEARCHING") > searches; }))
            << "Retry search started no search: " << SearchPageSays(SearchPage()) << "key requests so far: "
            << KeyRequests() << "\n"
            << ProgramOutput();
    }
    const auto searched = std::chrono::steady_clock::now();
    const bool offered = WaitForSearchPage(kOneBridge, kConnectLabel, 60s * kSanitizerWaitFactor, shown);
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - searched);
    std::printf("%s %lld ms into the search; key requests so far: %zu\n", offered ? "the bridge was offered" : "not offered",
                static_cast<long long>(took.count()), KeyRequests());
    SaveScreenshot("forgotten-key-search-offers-the-bridge.png");
    ASSERT_TRUE(offered) << SearchPageSays(shown) << ProgramOutput();
    EXPECT_EQ(Registrations(), registered);

    // One press; the button stays pressed for its 30 s, time for a second pairing to take a key.
    ASSERT_EQ(SimulatorControl("POST", "/control/linkbutton", R"({"seconds":30})").status, 200);
    ASSERT_TRUE(WaitForStatus(client, next, [](const ProgramStatus& s) { return s.state == "bridge_connected"; },
                              60s * kSanitizerWaitFactor))
        << ProgramOutput();
    EXPECT_FALSE(TestQt::RunEventsUntil([&] { return Registrations() > registered + 1; }, 10s))
        << "one press made " << Registrations() - registered << " keys\n"
        << SimulatorControl("GET", "/control/state").body;
    EXPECT_EQ(Registrations(), registered + 1);
    // Connected again: Video starts and streams to the bridge.
    SimulatorControl("DELETE", "/control/frames");
    client.Send(R"({"command":"start_sync","data":{"mode":"video"}})");
    EXPECT_TRUE(WaitForStatus(client, next, [](const ProgramStatus& s) { return s.state == "syncing"; }))
        << ProgramOutput();
    EXPECT_TRUE(FramesArrive()) << ProgramOutput();
}

INSTANTIATE_TEST_SUITE_P(Searches, ForgottenKeyPairingProgramTest,
                         ::testing::Values(AfterTheWait{"RightAfterTheWait", false},
                                           AfterTheWait{"FromRetrySearch", true}),
                         [](const ::testing::TestParamInfo<AfterTheWait>& info) { return info.param.name; });

}  // namespace
}  // namespace corvane::test
