#pragma once

// The first start of the real program on a wired LAN: the bridge simulator is found by discovery
// (no simulator mode), the program shows its onboarding window, and the test reads that window
// through the program's item-tree probe and clicks it.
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

#include <algorithm>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace corvane::test {

class OnboardingProgramTest : public ProgramRigTest {
public:
    // Points of the onboarding window (its content is 1218 by 720; the step pages sit in the centred
    // panel's right 400 by 390 pixels).
    struct Point {
        int x;
        int y;
    };
    static constexpr Point kSearchForBridge{633, 431};
    static constexpr Point kConnect{724, 504};
    static constexpr int kOnboardingWidth = 1218;
    // What the program logs when the bridge's certificate does not lead to a root it trusts.
    static constexpr const char* kUntrustedBridge = "verification result: unable to get local issuer certificate";
    // What the search page says, in English.
    static constexpr const char* kNoBridge =
        "No Qir Bridge was found. Make sure your computer and the Qir Bridge are connected to the same network.";
    static constexpr const char* kOneBridge = "1 new Qir Bridge found!";
    static constexpr const char* kSearching = "Searching for Qir bridges...";
    static constexpr const char* kPushLinkTimedOut =
        "The push-link button was not pressed within 30 seconds. Search again to connect.";
    static constexpr const char* kRetrySearch = "Retry search";
    static constexpr const char* kConnectLabel = "Connect";

protected:
    OnboardingProgramTest() {
        options.privateBuses = false;
        options.bridgeOnLan = true;
    }

    void SetUp() override {
        ProgramRigTest::SetUp();
        if (HasFatalFailure())
            return;
        analytics = StartAnalyticsPeer(*this);
        ASSERT_TRUE(analytics) << "the analytics peer's test PKI could not be made";
    }

    void EditConfiguration(rapidjson::Document& config) override {
        config["Core"]["UseSimulator"].SetBool(false);
        config["App"]["Agreement"].SetBool(false);
        config["App"]["PublicControlEnabled"].SetBool(false);
    }

    // The program's first start, up to its onboarding window, with its item-tree probe (a test
    // aid). The test switch makes it trust the simulator's test roots outside simulator mode.
    void StartAtTheTerms(const std::vector<std::string>& arguments = {"-test"}) {
        probe.Attach();
        ASSERT_TRUE(StartProgram(arguments)) << ProgramOutput();
        ASSERT_TRUE(
            WaitUntil([&] { return GeometryOf(MainWindow()).width == kOnboardingWidth; }, std::chrono::seconds(60)))
            << "no onboarding window\n"
            << ProgramOutput();
        window = MainWindow();
    }

    // Clicks until `done` holds (the window may still be drawing itself for the first time).
    bool ClickUntil(Point point, const std::function<bool()>& done,
                    std::chrono::milliseconds timeout = std::chrono::seconds(20)) {
        return TestQt::RunEventsUntil(
            [&] {
                display.run({"xdotool", "mousemove", "--window", window, std::to_string(point.x),
                             std::to_string(point.y), "click", "1"});
                return TestQt::RunEventsUntil(done, std::chrono::seconds(2));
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

    // Ticks the terms box once its page stands still; the box must show its tick.
    void TickTheTerms() {
        ASSERT_EQ(walk::TickTheTerms(probe, [&](int x, int y) { Click(Point{x, y}); }), "") << ProgramOutput();
    }

    // The first start up to the search page: "Search for bridge" on the start page.
    void UpToTheSearch() {
        StartAtTheTerms();
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_TRUE(ClickUntil(kSearchForBridge, [&] {
            return ProgramLog().find("Onboarding step 1") != std::string::npos;
        })) << ProgramOutput();
    }

    // Up to the push-link page: the search, the terms ticked, the bridge found and asked for a key
    // (its button is not pressed), then Connect.
    void UpToThePushLinkWait() {
        using std::chrono::seconds;
        ASSERT_NO_FATAL_FAILURE(UpToTheSearch());
        ASSERT_NO_FATAL_FAILURE(TickTheTerms());
        SaveScreenshot("onboarding-ticked.png");
        // Found: the search has started asking the bridge for a key (its button is not pressed).
        ASSERT_TRUE(WaitUntil(
            [&] { return SimulatorControl("GET", "/control/requests").body.find("\"POST\"") != std::string::npos; },
            seconds(90)))
            << ProgramOutput();
        ASSERT_TRUE(ClickUntil(
            kConnect, [&] { return ProgramLog().find("Onboarding step 2") != std::string::npos; }, seconds(30)))
            << ProgramOutput();
        SaveScreenshot("onboarding-push-link-wait.png");
    }

    // Once the push-link wait has run out: back on the search page, which searches again.
    void BackOnTheSearchPage() {
        using std::chrono::seconds;
        // 30 seconds counted by the 33 ms ticks, which a loaded machine delays.
        ASSERT_TRUE(WaitForLog("The push-link wait ran out", seconds(75))) << ProgramOutput();
        const auto ranOut = ProgramLog().find("The push-link wait ran out");
        ASSERT_TRUE(
            WaitUntil([&] { return ProgramLog().find("Onboarding step 1", ranOut) != std::string::npos; }, seconds(10)))
            << ProgramOutput();
    }

    std::unique_ptr<corvane::peer::OnlinePeer> analytics;
    std::string window;
    walk::ProbeClient probe{*this};
};

}  // namespace corvane::test
