// The first start of the real program on a wired LAN: the bridge simulator is found by discovery
// (no simulator mode), and the terms decide when the onboarding may finish.
#include "common/app/ProgramAnalyticsPeer.h"
#include "common/program/ProgramRigTest.h"
#include "common/qt/EventLoop.h"
#include "common/walk/ProbeClient.h"
#include "common/walk/TermsBox.h"
#include "tools/online-peer/OnlinePeer.h"

#include <gtest/gtest.h>

#include <rapidjson/document.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <chrono>
#include <cstdlib>
#include <map>
#include <optional>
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
constexpr Point kConnect{724, 504};
constexpr int kOnboardingWidth = 1218;
// What the program logs when the bridge's certificate does not lead to a root it trusts.
constexpr const char* kUntrustedBridge = "verification result: unable to get local issuer certificate";
// What the search page says, in English.
constexpr const char* kNoBridge =
    "No Qir Bridge was found. Make sure your computer and the Qir Bridge are connected to the same network.";
constexpr const char* kOneBridge = "1 new Qir Bridge found!";
constexpr const char* kSearching = "Searching for Qir bridges...";
constexpr const char* kPushLinkTimedOut =
    "The push-link button was not pressed within 30 seconds. Search again to connect.";
constexpr const char* kRetrySearch = "Retry search";
constexpr const char* kConnectLabel = "Connect";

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

    // The program's first start, up to its onboarding window, with its item-tree probe (a test aid). The test switch makes it trust the simulator's test roots outside
    // simulator mode.
    void StartAtTheTerms(const std::vector<std::string>& arguments = {"-test"}) {
        probe.Attach();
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

    // The shown items with these object names, as the probe describes the window now.
    std::map<std::string, QJsonObject> ShownItems(const std::vector<std::string>& names) {
        std::map<std::string, QJsonObject> shown;
        if (!probe.Ask())
            return shown;
        QFile file(QString::fromStdString(probe.Folder() + "/tree.json"));
        if (!file.open(QIODevice::ReadOnly))
            return shown;
        const QJsonObject root = QJsonDocument::fromJson(file.readAll()).object();
        for (const QJsonValue& window : root.value("windows").toArray()) {
            for (const QJsonValue& value : window.toObject().value("items").toArray()) {
                const QJsonObject item = value.toObject();
                const std::string name = item.value("objectName").toString().toStdString();
                if (item.value("shown").toBool() && std::find(names.begin(), names.end(), name) != names.end()) {
                    shown[name] = item;
                }
            }
        }
        return shown;
    }

    // The texts of the shown items with these object names (empty for an item not shown).
    std::map<std::string, std::string> ShownTexts(const std::vector<std::string>& names) {
        std::map<std::string, std::string> texts;
        for (const auto& [name, item] : ShownItems(names))
            texts[name] = item.value("text").toString().toStdString();
        return texts;
    }

    // The centre of the shown item with this object name, in the window (whatever the language
    // makes of its size); none while it is not shown.
    std::optional<Point> CentreOf(const std::string& name) {
        const auto shown = ShownItems({name});
        if (shown.empty())
            return std::nullopt;
        const QJsonArray rect = shown.begin()->second.value("rect").toArray();
        return Point{static_cast<int>(rect.at(0).toDouble() + rect.at(2).toDouble() / 2),
                     static_cast<int>(rect.at(1).toDouble() + rect.at(3).toDouble() / 2)};
    }

    void TickTheTerms() {
        ASSERT_EQ(walk::TickTheTerms(probe, [&](int x, int y) { Click(Point{x, y}); }), "") << ProgramOutput();
    }

    // The search page's status line and button label as shown now.
    std::pair<std::string, std::string> SearchPage() {
        auto texts = ShownTexts({"searchStatus", "connectLabel"});
        return {texts["searchStatus"], texts["connectLabel"]};
    }

    // Waits until the search page shows this status and button label; false (with what it showed
    // last in `shown`) when it does not within the time.
    bool WaitForSearchPage(const std::string& status, const std::string& label, std::chrono::milliseconds timeout,
                           std::pair<std::string, std::string>& shown) {
        return WaitUntil(
            [&] {
                shown = SearchPage();
                return shown.first == status && shown.second == label;
            },
            timeout);
    }

    // The public-configuration probes of bridge discovery that the simulator received so far.
    size_t DiscoveryProbes() const {
        return OccurrencesOf(SimulatorControl("GET", "/control/requests").body, "/api/nouser/config");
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

    void UpToThePushLinkWait();
    void BackOnTheSearchPage();

    std::unique_ptr<corvane::peer::OnlinePeer> analytics;
    std::string window;
    walk::ProbeClient probe{*this};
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
    ASSERT_NO_FATAL_FAILURE(TickTheTerms());
    ASSERT_TRUE(ClickUntil(kConnect, [&] { return GeometryOf(window).width < kOnboardingWidth; }, 30s))
        << ProgramOutput();
    EXPECT_TRUE(WaitUntil([&] { return AgreementStored(); }, 10s));
    EXPECT_TRUE(WaitUntil([&] { return !AnalyticsEventsOfType(*analytics, "nav_onboard_acceptterms").empty(); }, 30s));
    // Started with the test switch: the simulator's test root is trusted.
    EXPECT_EQ(ProgramLog().find(kUntrustedBridge), std::string::npos) << ProgramOutput();
}

// Up to the push-link page: the search, the terms ticked, the bridge found and asked for a key
// (its button is not pressed), then Connect.
void OnboardingProgramTest::UpToThePushLinkWait() {
    StartAtTheTerms();
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(ClickUntil(kSearchForBridge, [&] { return ProgramLog().find("Onboarding step 1") != std::string::npos; }))
        << ProgramOutput();
    ASSERT_NO_FATAL_FAILURE(TickTheTerms());
    SaveScreenshot("onboarding-ticked.png");
    // Found: the search has started asking the bridge for a key (its button is not pressed).
    ASSERT_TRUE(WaitUntil([&] { return SimulatorControl("GET", "/control/requests").body.find("\"POST\"") !=
                                       std::string::npos; }, 90s))
        << ProgramOutput();
    ASSERT_TRUE(ClickUntil(kConnect, [&] { return ProgramLog().find("Onboarding step 2") != std::string::npos; }, 30s))
        << ProgramOutput();
    SaveScreenshot("onboarding-push-link-wait.png");
}

// Once the push-link wait has run out: back on the search page, which searches again.
void OnboardingProgramTest::BackOnTheSearchPage() {
    // 30 seconds counted by the 33 ms ticks, which a loaded machine delays.
    ASSERT_TRUE(WaitForLog("The push-link wait ran out", 75s)) << ProgramOutput();
    const auto ranOut = ProgramLog().find("The push-link wait ran out");
    ASSERT_TRUE(WaitUntil([&] { return ProgramLog().find("Onboarding step 1", ranOut) != std::string::npos; }, 10s))
        << ProgramOutput();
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
        Unverified{"UnknownRoot", "", false, 0, "unable to get local issuer certificate", kNoBridge, kRetrySearch},
        Unverified{"UnknownRootGerman", "", false, 2, "unable to get local issuer certificate",
                   "Es wurde keine Qir Bridge gefunden. Stelle sicher, dass dein Computer und die Qir Bridge mit "
                   "demselben Netzwerk verbunden sind.",
                   "Suche wiederholen"},
        Unverified{"Expired", kExpiredLeaf.c_str(), true, 0, "certificate has expired", kNoBridge, kRetrySearch},
        Unverified{"SelfSigned", kSelfSignedLeaf.c_str(), true, 0, "self-signed certificate", kNoBridge, kRetrySearch},
        Unverified{"Intercepted", "leaf-wrongcn", true, 0, "hostname mismatch", kNoBridge, kRetrySearch}),
    [](const ::testing::TestParamInfo<Unverified>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace corvane::test
