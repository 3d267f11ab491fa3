// The first start: the onboarding, walked as the screens are.

#include "common/app/ProgramUpdatePeer.h"
#include "common/dbus/NotificationService.h"
#include "common/walk/Catalogue.h"
#include "common/walk/ScreenWalkFixture.h"
#include "common/walk/UpdateOffer.h"
#include "tools/online-peer/OnlinePeer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace corvane::test::walk {
namespace {

using namespace std::chrono_literals;

// The two walks of the first start (`Walk::part`).
constexpr int kPushLinkTimeOut = 1;
constexpr int kPairing = 2;

// The onboarding of a first start (terms not yet accepted): the start page, the search, the terms,
// the push-link page, its time-out, the new search and a second push-link wait; the pairing and the
// choice of an area, with an update offered at the start whose desktop notice the user clicks on
// the start page: the update screen it asks for shows once the pages are over.
class OnboardingWalk : public ScreenWalkFixture {
protected:
    // A bridge with two areas, so that the user chooses one.
    OnboardingWalk() {
        options.simulatorArguments = {"--fixture", corvane::test::bridge_sim_fixture("two-free-areas.json")};
    }

    void EditConfiguration(rapidjson::Document& config) override {
        ScreenWalkFixture::EditConfiguration(config);
        config["App"]["Agreement"].SetBool(false);
    }

    // The search page's status line says the catalogue's text (in the walk's language).
    bool WaitForSearchStatus(const char* source, std::chrono::milliseconds timeout) {
        const QString wanted =
            CatalogueText(QStringLiteral("ONBOARD_ChooseBridge"), QString::fromLatin1(source), LanguageCode());
        std::string shown;
        const auto tree = LookUntil(
            [&](const ItemTree& t) {
                const TreeItem* status = FindShown(t, Named("searchStatus"));
                shown = status != nullptr ? status->text : std::string();
                return !wanted.isEmpty() && QString::fromStdString(shown) == wanted;
            },
            timeout);
        EXPECT_TRUE(tree) << "the search page says \"" << shown << "\", not \"" << wanted.toStdString() << "\"\n"
                          << ProgramOutput();
        return tree.has_value();
    }

    // The desktop's notice of the update offered, clicked.
    void ClickTheUpdateNotice() {
        const auto offered = [&] {
            return std::find_if(notifications.shown.begin(), notifications.shown.end(),
                                [](const std::string& notice) { return notice.find("9.9.9") != std::string::npos; });
        };
        ASSERT_TRUE(WaitUntil([&] { return offered() != notifications.shown.end(); }, 30s))
            << "the service showed " << ::testing::PrintToString(notifications.shown) << "\n"
            << ProgramOutput();
        ASSERT_TRUE(notifications.Click(notifications.IdOf(*offered())));
    }

    std::unique_ptr<corvane::peer::OnlinePeer> updateService;
    NotificationService notifications;
};

// The push-link time-out: nobody presses the bridge's button, and the search page says so after
// 30 seconds. The pairing: the button is pressed, the program pairs and the user chooses an area.
// (Each is one ctest test with the time of one.)
TEST_P(OnboardingWalk, EveryControlOfTheFirstStartTakesItsClick) {
    const bool pressed = GetParam().part == kPairing;
    Command command;
    if (!pressed) {
        ASSERT_EQ(SimulatorControl("DELETE", "/control/linkbutton").status, 200);
    } else {
        // Installed as the system's package installs it: the update found is told, never installed.
        updateService = StartUpdatePeer(*this);
        ASSERT_TRUE(updateService) << "the test PKI could not be made";
        updateService->SetUpdateAnswer(200, kUpdateOffered);
        ASSERT_TRUE(notifications.Start(sessionBus->Address()));
        command.launcher = WithTheProgramFolderReadOnly();
    }
    ASSERT_TRUE(StartWithTheProbe(command)) << ProgramOutput();
    ASSERT_TRUE(LookUntil([&](const ItemTree& t) { return FindShown(t, Named("step0")) != nullptr; }, 60s))
        << "no onboarding\n"
        << ProgramOutput();
    std::string config = ConfigText();

    const Locator searching{"ITEM_LoaderIcon", {}, {}, {}, {}, "step1"};
    const Locator connect = Named("connectButton");
    const Locator ticked{"QQuickImage", {}, {}, {}, {}, "termsBox"};
    const Locator help = Type("SCREEN_HelpOnboard");
    ASSERT_TRUE(WalkTo({"OnboardingStart", {}, Named("step0"), std::nullopt, {}, {}, {}, !pressed}, config));
    if (pressed) {
        ASSERT_NO_FATAL_FAILURE(ClickTheUpdateNotice());
    }
    ASSERT_TRUE(
        WalkTo({"OnboardingHelp", {Click(Named("helpButton"))}, help, std::nullopt, {}, {}, {}, !pressed}, config));
    // A bridge whose button is pressed pairs during the search; it keeps the bridge's areas.
    const std::vector<std::string> areas{"Core/EntertainmentGroup"};
    if (pressed) {
        // The help's own search button.
        ASSERT_TRUE(WalkTo(
            {"OnboardingSearching", {Click(Named("helpSearch"))}, Named("step1"), help, {}, {}, areas, false}, config));
    } else {
        // The help closed, then the start page's search button.
        ASSERT_TRUE(WalkTo({"OnboardingHelpClosed",
                            {Click(Locator{"ONBOARD_RoundButton", {}, {}, {}, {}, "SCREEN_HelpOnboard"})},
                            Named("step0"),
                            help,
                            {},
                            {},
                            {},
                            false},
                           config));
        ASSERT_TRUE(WalkTo(
            {"OnboardingSearching", {Click(Named("searchButton"))}, Named("step1"), std::nullopt, {}, {}, areas, false},
            config));
    }
    ASSERT_TRUE(WaitForSearchStatus("L-1 new Qir Bridge found!", 60s));
    ASSERT_TRUE(WalkTo({"OnboardingBridgeFound", {}, Named("step1"), searching, {}, {}, areas, !pressed}, config));
    ASSERT_TRUE(WalkTo(
        {"OnboardingTermsTicked", {Click(Named("termsBox"))}, ticked, std::nullopt, {}, {}, {}, !pressed}, config));
    if (!pressed) {
        ASSERT_TRUE(
            WalkTo({"OnboardingPushLink", {Click(connect)}, Named("step2"), std::nullopt, {}, {}}, config, 20s));
        // The 30 seconds count from the first pairing request, after the connection to the bridge.
        // Then the page searches again by itself and says what it found, and Connect asks for the
        // button once more.
        ASSERT_TRUE(WaitForSearchStatus("L-1 new Qir Bridge found!", 120s));
        ASSERT_TRUE(WalkTo({"OnboardingSearchedAgain", {}, Named("step1"), searching, {}, {}, {}, false}, config, 40s));
        ASSERT_TRUE(
            WalkTo({"OnboardingPushLinkAgain", {Click(connect)}, Named("step2"), Named("step1"), {}, {}, {}, false},
                   config, 20s));
        return;
    }
    // The button is pressed: Connect pairs, and the program lists the bridge's areas.
    ASSERT_TRUE(
        WalkTo({"OnboardingChooseArea", {Click(connect)}, Named("step3"), Named("step1"), {}, {}, areas}, config, 60s));
    // Once the pages are over, the update screen that the notice's click asked for on the start page,
    // in the main menu's place.
    ASSERT_TRUE(WalkTo({"OnboardingDone",
                        {Click(Locator{"ITEM_DailyUI_EntertainmentArea", {}, {}, {}, {}, "step3"})},
                        Type("SCREEN_CheckForUpdates"),
                        Named("step3"),
                        {"App/Agreement"},
                        {},
                        areas,
                        false},
                       config, 30s));
    if (const auto shown = Look())
        SavePicture(*shown, "OnboardingDoneSettings");
    const auto settings = LookUntil([](const ItemTree& t) { return FindShown(t, Type("MENU_Settings")) != nullptr; });
    ASSERT_TRUE(settings) << ProgramOutput();
    EXPECT_EQ(FindShown(*settings, Type("MENU_MainMenu")), nullptr);
    // Closed, they give way to the main menu with its first tip.
    ASSERT_TRUE(WalkTo({"OnboardingDoneSettingsClosed",
                        {Click(Locator{"ITEM_Button", {}, "closeButton", {}, {}, {}})},
                        Type("MENU_MainMenu"),
                        Type("MENU_Settings"),
                        {},
                        {},
                        {},
                        false},
                       config));
    const QString tip = ShownText(QStringLiteral("MENU_MainMenu"), QStringLiteral("L-Start syncing!"), LanguageCode());
    const auto tipped = LookUntil([&](const ItemTree& t) {
        const TreeItem* tutorial = FindShown(t, Named("tutorial"));
        return tutorial != nullptr && std::any_of(t.items.begin(), t.items.end(), [&](const TreeItem& item) {
                   return item.shown && item.opacity > 0.9 && t.IsWithin(item, tutorial->key) &&
                          QString::fromStdString(item.text) == tip;
               });
    });
    if (const auto shown = Look())
        SavePicture(*shown, "OnboardingDoneTip");
    EXPECT_TRUE(tipped) << "the main menu does not show \"" << tip.toStdString() << "\"";
}

INSTANTIATE_TEST_SUITE_P(ScreenWalk, OnboardingWalk,
                         ::testing::Values(Walk{"EnglishOnboardingPushLinkTimeOut", 0, kPushLinkTimeOut},
                                           Walk{"EnglishOnboardingPairing", 0, kPairing},
                                           Walk{"GermanOnboardingPushLinkTimeOut", 2, kPushLinkTimeOut},
                                           Walk{"GermanOnboardingPairing", 2, kPairing}),
                         WalkName);

}  // namespace
}  // namespace corvane::test::walk
