// The screen walk, one test per screen or popup, each from the program's start: on every screen
// and popup of the table, every shown and enabled control must (a) be the item a press at its
// centre reaches, (b) lie inside the window and inside its clipping parent (scrolled into view with
// the mouse wheel where it sits in a scrolling list), and every text must (c) differ from what is
// painted behind it by at least 3:1 (WCAG, large text) and not be cut short. (d) Each step of the
// table is a click (or hover) whose effect the table names, and config.json changes in the settings
// the step names and nowhere else. (e) No picture or other text is painted over a text (the
// settings menu's warning badges with an update found among them), and (f) a text wraps only
// between words. In English and German. The hands and eyes of the walks: tests/common/walk.

#include "common/app/OnlinePeerFixture.h"
#include "common/walk/ScreenWalkFixture.h"
#include "common/walk/UpdateOffer.h"

#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace corvane::test::walk {
namespace {

using namespace std::chrono_literals;

// A walk of one screen or popup: from the program's start at the main menu, the rows that reach
// it (each checked in a walk of its own), then its own rows.
struct ScreenWalk {
    const char* name;
    std::vector<WalkedScreen> rows;
    // With the update service, which offers an update once the main window shows (kUpdateOffered).
    bool updateService = false;
};

const std::vector<ScreenWalk>& ScreenWalks() {
    const auto entry = [](int section) { return With("ITEM_ButtonSettings", "settingsId", section); };
    const auto panel = [](const std::string& screen) { return Type(screen); };
    const auto notifications = [](bool on) { return Locator{{}, "notificationsRow", {}, "checkedStart", on, {}}; };
    // The settings opened on a section from the main menu: the screen checked, or only reached.
    const auto settingsOpenedAt = [&](const char* name, int section, const std::string& screen, bool check = true) {
        return WalkedScreen{
            name, {Click(Id("settingsButton")), Click(entry(section))}, panel(screen), std::nullopt, {}, {}, {}, check};
    };
    const auto reached = [&](int section, const std::string& screen) {
        return settingsOpenedAt("SettingsReached", section, screen, false);
    };
    // The desktop-notifications switch clicked while it is `from`: it turns and writes its setting.
    const auto toggleNotifications = [&](const char* name, bool from) {
        return WalkedScreen{
            name, {Click(notifications(from))}, notifications(!from), std::nullopt, {"App/NotificationEnabled"}, {}, {},
            false};
    };
    // The notice shown (its panel slid in) over the Scenes button.
    const Locator scenesNotice{"ITEM_NoticePanel", {}, {}, "state", QJsonValue(QStringLiteral("In")), "scenesNotice"};
    const Locator closeSettings{"ITEM_Button", {}, "closeButton", {}, {}, {}};
    const WalkedScreen settingsClosed{
        "SettingsClosed", {Click(closeSettings)}, Type("MENU_MainMenu"), Type("MENU_Settings"), {}, {}, {}, false};
    static const std::vector<ScreenWalk> walks{
        {"MainMenu", {{"MainMenu", {}, Type("MENU_MainMenu"), std::nullopt, {}, {}}}},
        // The built-in scenes with their names, two lines at most on a card.
        {"Scenes",
         {{"Scenes",
           {Click(With("ITEM_ButtonMode", "appMode", 0))},
           Type("ITEM_ScenePanelV1"),
           std::nullopt,
           {"Core/AppMode"},
           {}}}},
        {"ScenesNoticeWhileSyncing",
         {{"ScenesNoticeWhileSyncing",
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
           false}}},
        // The settings open on their first entry.
        {"SettingsBridges",
         {{"SettingsBridges",
           {Click(Id("settingsButton"))},
           panel("SCREEN_QirBridge"),
           Type("MENU_MainMenu"),
           {},
           {}}}},
        {"SettingsEntertainmentAreas",
         {settingsOpenedAt("SettingsEntertainmentAreas", 1, "SCREEN_EntertainmentAreas"), settingsClosed}},
        {"SettingsGeneral",
         {settingsOpenedAt("SettingsGeneral", 2, "SCREEN_GeneralPreferences"),
          toggleNotifications("SettingsGeneralNotificationsOff", true),
          toggleNotifications("SettingsGeneralNotificationsOn", false)}},
        {"SettingsDisplay", {settingsOpenedAt("SettingsDisplay", 3, "SCREEN_DisplayPreferences")}},
        {"SettingsAudio", {settingsOpenedAt("SettingsAudio", 10, "SCREEN_AudioPreferences")}},
        {"SettingsKeyboardShortcuts",
         {settingsOpenedAt("SettingsKeyboardShortcuts", 4, "SCREEN_KeyboardShortcuts"), settingsClosed}},
        {"SettingsGames", {settingsOpenedAt("SettingsGames", 9, "SCREEN_GamePreferences")}},
        {"AddGamePopup",
         {reached(9, "SCREEN_GamePreferences"),
          {"AddGamePopup", {Click(Named("addGame"))}, Named("addGamePanel"), std::nullopt, {}, {}},
          {"AddGamePopupClosed",
           {Click(Locator{"ITEM_ButtonClose", {}, {}, {}, {}, "POPUP_AddGame"})},
           panel("SCREEN_GamePreferences"),
           Named("addGamePanel"),
           {},
           {},
           {},
           false}}},
        {"SettingsCheckForUpdates", {settingsOpenedAt("SettingsCheckForUpdates", 5, "SCREEN_CheckForUpdates")}, true},
        // The update service offers an update by now: the check finds it, and the settings menu's
        // entry says that action is required, with its warning badge.
        {"SettingsUpdateFound",
         {reached(5, "SCREEN_CheckForUpdates"),
          {"SettingsUpdateFound", {Click(Named("updateAction"))}, Named("warningBadge"), std::nullopt, {}, {}}},
         true},
        {"SettingsMessaging", {settingsOpenedAt("SettingsMessaging", 7, "SCREEN_Messaging")}},
        {"SettingsFeedback", {settingsOpenedAt("SettingsFeedback", 8, "SCREEN_Feedback")}},
        {"SettingsAbout", {settingsOpenedAt("SettingsAbout", 6, "SCREEN_AboutThisApp")}},
        // Five clicks on the maker's logo turn the developer options on.
        {"SettingsDeveloperOptions",
         {reached(6, "SCREEN_AboutThisApp"),
          {"DeveloperOptionsEntry",
           {Click(Named("aboutLogo"), 5)},
           entry(11),
           std::nullopt,
           {"App/DeveloperMode"},
           {},
           {},
           false},
          {"SettingsDeveloperOptions", {Click(entry(11))}, panel("SCREEN_DeveloperOptions"), std::nullopt, {}, {}},
          settingsClosed}},
    };
    return walks;
}

// Every walk in English and in German; `part` is the walk's place in ScreenWalks().
std::vector<Walk> InEveryLanguage() {
    static std::deque<std::string> names;
    std::vector<Walk> walks;
    for (const auto& [language, languageName] : {std::pair{0, "English"}, std::pair{2, "German"}}) {
        for (size_t i = 0; i < ScreenWalks().size(); ++i) {
            names.push_back(languageName + std::string(ScreenWalks()[i].name));
            walks.push_back(Walk{names.back().c_str(), language, static_cast<int>(i)});
        }
    }
    return walks;
}

class ScreenWalkProgramTest : public ScreenWalkFixture {};

TEST_P(ScreenWalkProgramTest, EveryControlOfTheScreenTakesItsClick) {
    const ScreenWalk& walk = ScreenWalks()[static_cast<size_t>(GetParam().part)];
    // The update service: no update at the start (no update window), one once the main window shows.
    std::unique_ptr<corvane::peer::OnlinePeer> updateService;
    if (walk.updateService) {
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
    ASSERT_TRUE(ShowsTheMainMenu()) << ProgramOutput();
    std::string config = ConfigText();
    if (updateService)
        updateService->SetUpdateAnswer(200, kUpdateOffered);
    for (const WalkedScreen& screen : walk.rows) {
        SCOPED_TRACE(screen.name);
        if (!WalkTo(screen, config))
            break;
    }
}

INSTANTIATE_TEST_SUITE_P(ScreenWalk, ScreenWalkProgramTest, ::testing::ValuesIn(InEveryLanguage()), WalkName);

}  // namespace
}  // namespace corvane::test::walk
