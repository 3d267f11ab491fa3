// The screen walk: on every screen and popup of the table, every shown and enabled control must
// (a) be the item a press at its centre reaches, (b) lie inside the window and inside its clipping
// parent (scrolled into view with the mouse wheel where it sits in a scrolling list), and every text
// must (c) differ from what is painted behind it by at least 3:1 (WCAG, large text) and not be cut
// short. (d) Each step of the table is a click (or hover) whose effect the table names, and
// config.json changes in the settings the step names and nowhere else. (e) No picture or other text
// is painted over a text (the settings menu's warning badges with an update found among them). In
// English and German. The hands and eyes of the walks: tests/common/walk.

#include "common/app/OnlinePeerFixture.h"
#include "common/walk/ScreenWalkFixture.h"
#include "common/walk/UpdateOffer.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace corvane::test::walk {
namespace {

using namespace std::chrono_literals;

// The walk in three parts, each from the program's start (each part is one ctest test with the
// time of one).
std::vector<WalkedScreen> WalkTable(int part) {
    const auto entry = [](int section) { return With("ITEM_ButtonSettings", "settingsId", section); };
    const auto panel = [](const std::string& screen) { return Type(screen); };
    const auto notifications = [](bool on) { return Locator{{}, "notificationsRow", {}, "checkedStart", on, {}}; };
    // The desktop-notifications switch clicked while it is `from`: it turns and writes its setting.
    // The start of the second and third parts: the main menu (checked in the first), then the
    // settings opened on a section.
    const WalkedScreen mainMenu{"MainMenu", {}, Type("MENU_MainMenu"), std::nullopt, {}, {}, {}, false};
    const auto settingsOpenedAt = [&](const char* name, int section, const std::string& screen) {
        return WalkedScreen{name, {Click(Id("settingsButton")), Click(entry(section))}, panel(screen), std::nullopt, {},
                            {}};
    };
    const auto toggleNotifications = [&](const char* name, bool from) {
        return WalkedScreen{
            name, {Click(notifications(from))}, notifications(!from), std::nullopt, {"App/NotificationEnabled"}, {}, {},
            false};
    };
    // The notice shown (its panel slid in) over the Scenes button.
    const Locator scenesNotice{"ITEM_NoticePanel", {}, {}, "state", QJsonValue(QStringLiteral("In")), "scenesNotice"};
    const Locator closeSettings{"ITEM_Button", {}, "closeButton", {}, {}, {}};
    if (part == 1)
        return {
            {"MainMenu", {}, Type("MENU_MainMenu"), std::nullopt, {}, {}},
            {"ScenesNoticeWhileSyncing",
             {Click(Type("ITEM_ButtonSync")), Hover(Id("scenesButton"))},
             scenesNotice,
             std::nullopt,
             {},
             {},
             {"App/Feedback"}},
            {"MainMenuSyncStopped",
             {Click(Type("ITEM_ButtonSync"))},
             Type("MENU_MainMenu"),
             scenesNotice,
             {},
             {},
             {"App/Feedback"},
             false},
            {"SettingsBridges",
             {Click(Id("settingsButton"))},
             panel("SCREEN_QirBridge"),
             Type("MENU_MainMenu"),
             {},
             {}},
            {"SettingsEntertainmentAreas", {Click(entry(1))}, panel("SCREEN_EntertainmentAreas"), std::nullopt, {}, {}},
            {"SettingsClosed", {Click(closeSettings)}, Type("MENU_MainMenu"), Type("MENU_Settings"), {}, {}, {}, false},
        };
    if (part == 2)
        return {
            mainMenu,
            settingsOpenedAt("SettingsGeneral", 2, "SCREEN_GeneralPreferences"),
            toggleNotifications("SettingsGeneralNotificationsOff", true),
            toggleNotifications("SettingsGeneralNotificationsOn", false),
            {"SettingsDisplay", {Click(entry(3))}, panel("SCREEN_DisplayPreferences"), std::nullopt, {}, {}},
            {"SettingsAudio", {Click(entry(10))}, panel("SCREEN_AudioPreferences"), std::nullopt, {}, {}},
            {"SettingsKeyboardShortcuts", {Click(entry(4))}, panel("SCREEN_KeyboardShortcuts"), std::nullopt, {}, {}},
            {"SettingsClosed", {Click(closeSettings)}, Type("MENU_MainMenu"), Type("MENU_Settings"), {}, {}, {}, false},
        };
    return {
        mainMenu,
        settingsOpenedAt("SettingsGames", 9, "SCREEN_GamePreferences"),
        {"AddGamePopup", {Click(Named("addGame"))}, Named("addGamePanel"), std::nullopt, {}, {}},
        {"AddGamePopupClosed",
         {Click(Locator{"ITEM_ButtonClose", {}, {}, {}, {}, "POPUP_AddGame"})},
         panel("SCREEN_GamePreferences"),
         Named("addGamePanel"),
         {},
         {},
         {},
         false},
        {"SettingsCheckForUpdates", {Click(entry(5))}, panel("SCREEN_CheckForUpdates"), std::nullopt, {}, {}},
        // The update service offers an update by now (see kUpdateOffered): the check finds it, and
        // the settings menu's entry says that action is required, with its warning badge.
        {"SettingsUpdateFound", {Click(Named("updateAction"))}, Named("warningBadge"), std::nullopt, {}, {}},
        {"SettingsMessaging", {Click(entry(7))}, panel("SCREEN_Messaging"), std::nullopt, {}, {}},
        {"SettingsFeedback", {Click(entry(8))}, panel("SCREEN_Feedback"), std::nullopt, {}, {}},
        {"SettingsAbout", {Click(entry(6))}, panel("SCREEN_AboutThisApp"), std::nullopt, {}, {}},
        // Five clicks on the maker's logo turn the developer options on.
        {"DeveloperOptionsEntry",
         {Click(Named("aboutLogo"), 5)},
         entry(11),
         std::nullopt,
         {"App/DeveloperMode"},
         {},
         {},
         false},
        {"SettingsDeveloperOptions", {Click(entry(11))}, panel("SCREEN_DeveloperOptions"), std::nullopt, {}, {}},
        {"SettingsClosed", {Click(closeSettings)}, Type("MENU_MainMenu"), Type("MENU_Settings"), {}, {}, {}, false},
    };
}

class ScreenWalkProgramTest : public ScreenWalkFixture {};

TEST_P(ScreenWalkProgramTest, EveryControlOfEveryScreenTakesItsClick) {
    // The third part's update service: no update at the start (no update window), one once the
    // main window shows.
    std::unique_ptr<corvane::peer::OnlinePeer> updateService;
    if (GetParam().part == 3) {
        const std::string pki = corvane::test::OnlinePkiDir();
        ASSERT_FALSE(pki.empty()) << "the test PKI could not be made";
        updateService = corvane::test::MakeOnlinePeer(pki, "", "");
        SetEnv("CORVANE_UPDATE_BASE", "https://localhost:" + std::to_string(updateService->HttpsPort()));
        SetEnv("CORVANE_UPDATE_ROOTS", pki + "/root-p256.pem");
    }
    ASSERT_TRUE(StartWithTheProbe()) << ProgramOutput();
    corvane::test::RemoteClient client;
    size_t next = 0;
    ASSERT_TRUE(ConnectWithTheBridgeUp(client, next)) << ProgramOutput();

    std::string config;
    for (const WalkedScreen& screen : WalkTable(GetParam().part)) {
        SCOPED_TRACE(screen.name);
        if (config.empty()) {
            auto first = LookUntil([&](const ItemTree& t) { return FindShown(t, screen.shows) != nullptr; }, 60s);
            ASSERT_TRUE(first) << "the main window never showed " << screen.shows.Name() << "\n" << ProgramOutput();
            Pause(1s);
            config = ConfigText();
            if (updateService)
                updateService->SetUpdateAnswer(200, kUpdateOffered);
        }
        if (!WalkTo(screen, config))
            break;
    }
}

INSTANTIATE_TEST_SUITE_P(ScreenWalk, ScreenWalkProgramTest,
                         ::testing::Values(Walk{"EnglishMainMenuAndBridgeSettings", 0, 1},
                                           Walk{"EnglishPreferences", 0, 2},
                                           Walk{"EnglishOtherSettingsAndPopups", 0, 3},
                                           Walk{"GermanMainMenuAndBridgeSettings", 2, 1},
                                           Walk{"GermanPreferences", 2, 2}, Walk{"GermanOtherSettingsAndPopups", 2, 3}),
                         WalkName);

}  // namespace
}  // namespace corvane::test::walk
