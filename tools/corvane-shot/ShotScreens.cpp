#include "tools/corvane-shot/ShotScreens.h"

namespace CorvaneShot {

namespace {

const QString kApplication = "qrc:/UI/Application.qml";
// The settings menu's list (the fourth child of MENU_Settings) at its end.
const QString kMenuScrolledToTheEnd =
    "later:settingsMenuLoader.item.children[3].contentY = settingsMenuLoader.item.children[3].contentHeight"
    " - settingsMenuLoader.item.children[3].height";

ShotScreen Window(const QString& name, const QStringList& setup = {}) {
    return {name, kApplication, {}, setup};
}

ShotScreen Settings(const QString& name, int section, const QStringList& extra = {}) {
    QStringList setup{"tarvo.openSettings = true", QString("tarvo.settingsScreen = %1").arg(section)};
    setup += extra;
    return {name, kApplication, {}, setup};
}

std::vector<ShotScreen> MakeScreens() {
    return {
        Window("application"),
        Window("mainmenu-streaming", {"tarvo.streaming = true", "tarvo.appMode = 3"}),
        Window("mainmenu-disconnected", {"tarvo.connected = false", "tarvo.searching = true"}),
        Window("mainmenu-lights-off", {"tarvo.selectedArea.enabled = false"}),
        Window("mainmenu-audio", {"tarvo.appMode = 2"}),
        Window("mainmenu-scenes", {"tarvo.appMode = 0", "tarvo.preset = 5"}),
        Window("colour-picker-palette",
               {"tarvo.appMode = 2", "later:menu_mainmenu.editPalette(modelColorPalette[5], 5)"}),
        Window(
            "colour-picker-scene",
            {"later:color_picker.showBrightnessSlider = true", "later:color_picker.labelIsEditable = true",
             "later:color_picker.label = 'Movie night'",
             // The lights' colours, placed on the wheel as the program places them (a dim white light among them).
             "later:color_picker.setDroplets(fakeWheel.placed([{id: 'a', color: ['#ff5500'], brightness: 0.5, archetype: 'play_bar'},"
             " {id: 'b', color: ['#00aaff', '#8800ff', '#ff0088'], brightness: 0.9, archetype: 'tv_light_strip'},"
             " {id: 'c', color: ['#ffe040'], brightness: 0.6, archetype: 'spot_bulb'},"
             " {id: 'd', color: ['#ff2020'], brightness: 0.3, archetype: 'floor_shade', on: false},"
             " {id: 'e', color: ['#333333'], brightness: 0.2, archetype: 'round_bulb'}]), 5, true)",
             "later:color_picker.openEdit()"}),
        Window(
            "colour-picker-group",
            {"later:color_picker.showBrightnessSlider = true", "later:color_picker.labelIsEditable = true",
             // Two lights of one colour share a place on the wheel, so they open as one group.
             "later:color_picker.setDroplets(fakeWheel.placed([{id: 'a', color: ['#ff5500'], brightness: 0.5, archetype: 'table_shade'},"
             " {id: 'b', color: ['#ff5500'], brightness: 0.9, archetype: 'classic_bulb'},"
             " {id: 'c', color: ['#00aaff'], brightness: 0.4, archetype: 'light_strip'}]), 3, true)",
             "later:color_picker.openEdit()"}),
        Window("mainmenu-scene-cards",
               {"tarvo.appMode = 0", "tarvo.selectedArea.linkedToZone = true", "tarvo.preset = 10"}),
        Settings("default-scenes-popup", 1, {"later:default_scene_popup.state = 'Opened'"}),
        Window("mainmenu-choose-area",
               {"tarvo.chooseEntertainmentArea = true", "modelEntertainmentArea[2].owner = 'Other App'"}),
        Window("mainmenu-someone-syncing",
               {"tarvo.selectedArea.owner = 'Other App'", "modelEntertainmentArea[0].owner = 'Other App'"}),
        {"splash", "qrc:/UI/LOADER_Splash.qml", {}, {}},
        {"update-prompt", "qrc:/UI/LOADER_AppUpdate.qml", {}, {"tarvo.appUpdateAvailable = true"}},
        {"update-required",
         "qrc:/UI/LOADER_AppUpdate.qml",
         {},
         {"tarvo.mandatoryAppUpdate = true", "tarvo.installingUpdate = true", "tarvo.downloadProgress = 42"}},
        Window("onboarding-start", {"tarvo.onboardingStep = 0"}),
        Window("onboarding-searching",
               {"tarvo.onboardingStep = 1", "tarvo.searching = true", "tarvo.bridgesFound = -1"}),
        Window("onboarding-no-bridge", {"tarvo.onboardingStep = 1", "tarvo.bridgesFound = 0"}),
        Window("onboarding-bridges-found", {"tarvo.onboardingStep = 1", "tarvo.bridgesFound = 2"}),
        Window("onboarding-push-link", {"tarvo.onboardingStep = 2", "tarvo.bridgeButtonTimer = 0.4"}),
        Window("onboarding-push-link-timed-out",
               {"tarvo.onboardingStep = 1", "tarvo.bridgesFound = 0", "tarvo.pushLinkTimedOut = true"}),
        Window("onboarding-choose-area", {"tarvo.onboardingStep = 3", "modelEntertainmentArea[3].owner = 'Other App'"}),
        Window("onboarding-incompatible", {"tarvo.onboardingStep = 4"}),
        Window("onboarding-outdated", {"tarvo.onboardingStep = 5"}),
        Window("onboarding-help", {"tarvo.onboardingStep = 0", "tarvo.showHelp = true"}),
        Window("connect-new-bridge", {"tarvo.openSettings = true", "tarvo.connectToNewBridge = true",
                                      "tarvo.onboardingStep = 1", "tarvo.bridgesFound = 1"}),
        Settings("settings-bridges", 0),
        Settings("settings-areas", 1),
        Settings("settings-check-for-updates", 5, {"tarvo.appUpdateAvailable = true"}),
        // A check that did not reach the update service, before any check did.
        Settings("settings-check-for-updates-failed", 5,
                 {"tarvo.updateCheckFailed = true", "tarvo.lastCheckForUpdate = -1",
                  "later:settingsPanels.itemAt(5).content.failedAttemptTime = '14:05:09'"}),
        // A check asked for on the screen failed while an update found before is known (the
        // package manager's installation, which checks but does not install).
        Settings("settings-check-for-updates-failed-update-known", 5,
                 {"tarvo.appUpdateAvailable = true", "tarvo.updatesFromPackageManager = true",
                  "tarvo.updateCheckFailed = true", "tarvo.lastCheckForUpdate = 3",
                  "later:settingsPanels.itemAt(5).content.failedAttemptTime = '14:05:09'"}),
        Settings("settings-check-for-updates-not-checked", 5, {"tarvo.lastCheckForUpdate = -1"}),
        Settings("settings-check-for-updates-package-manager", 5, {"tarvo.updatesFromPackageManager = true"}),
        Settings("settings-about", 6),
        Settings("settings-general", 2, {"generalPreferences.startSyncAtStartup = true"}),
        // Scrolled down to the peripherals: neither integration is offered here.
        Settings("settings-general-peripherals", 2,
                 {"later:settingsPanels.itemAt(2).content.children[0].contentY = 900"}),
        Settings("settings-general-language", 2, {"later:settingsPanels.itemAt(2).content.pickLanguage(3)"}),
        Settings("settings-shortcuts", 4, {"later:tarvo.capturing = 2"}),
        Settings("settings-display", 3, {"settings.automaticDisplay = false", "settings.syncDelay = 27"}),
        Settings("settings-display-automatic-ai", 3, {"settings.aiDetectGameEventsEnabled = true"}),
        Settings("settings-developer", 11,
                 {"tarvo.developerMode = true", "settings.betaUser = true", "tarvo.betaAccess = true"}),
        {"debug-audio", "qrc:/UI/DEBUG_Audio.qml", {}, {}},
        {"debug-screen-capture", "qrc:/UI/DEBUG_ScreenCapture.qml", {}, {}},
        // A frame as a screen cast hands it on in RGBx (red first, the fourth byte padding).
        {"debug-screen-capture-rgbx",
         "qrc:/UI/DEBUG_ScreenCapture.qml",
         {},
         {"later:fakeCaptureFrames.show(captureImage, 'RGBx')"}},
        {"debug-ai",
         "qrc:/UI/DEBUG_AI.qml",
         {},
         {"contentImage.width = 320", "contentImage.height = 240", "later:contentImage.accuracy = '0.82'",
          "later:contentImage.detectedClass = 'explosions'", "later:contentImage.infDuration = 4.2",
          "later:contentImage.infDuration = 6.5"}},
        {"debug-music-config", "qrc:/UI/DEBUG_MusicConfig.qml", {}, {"later:musicConfig.anchorPitch = 130"}},
        Settings("settings-games", 9, {"settings.autoStartCorvaneSuggestion = true", "tarvo.aiSupported = true"}),
        Settings("settings-games-card", 9,
                 {"tarvo.aiSupported = true", "settings.aiDetectGameEventsEnabled = true",
                  "modelGameCard[0].aiDetectGameEventsEnabled = true",
                  "later:settingsPanels.itemAt(9).content.children[0].contentY = 330"}),
        Settings("add-game-popup", 9, {"later:popup_add_game.state = 'Open'"}),
        Settings("add-game-link-refused", 9,
                 {"later:popup_add_game.state = 'Open'",
                  // Once the panel has opened, as when the user browses.
                  "later:Qt.createQmlObject(\"import QtQuick; Timer { interval: 400; running: true; onTriggered:"
                  " popup_add_game.children[2].children[0].fileChosen('file:///home/user/start-game.sh') }\","
                  " popup_add_game)"}),
        Settings("settings-audio", 10,
                 {"later:settingsPanels.itemAt(10).content.children[0].children[0].children[2].children[0].open()"}),
        Settings("settings-feedback", 8),
        Settings("settings-messaging", 7, {"usrmsg.unreadMessages = true"}),
        // The settings menu scrolled to its end, where the entries with warning badges are.
        Settings("settings-menu-update-available", 5, {"tarvo.appUpdateAvailable = true", kMenuScrolledToTheEnd}),
        Settings("settings-menu-unread-messages", 7,
                 {"usrmsg.unreadMessages = true", "usrmsg.unreadMessagesCount = 3", kMenuScrolledToTheEnd}),
        Window(
            "whats-new",
            {"tarvo.whatsNewText = 'Version 1.4 brings <b>ten new scenes</b>.<br>See <a href=\\'app://1.7\\'>messages</a>.'",
             "later:tarvo.showWhatsNew = true"}),
        Window("message-notices", {"usrmsg.errorMessage = 'Bridge not found.'"}),
        Window("feedback-popup", {"tarvo.streaming = true", "tarvo.streamFeedbackAllowed = true",
                                  "later:menu_mainmenu.handleSync({checkableRead: true, alreadySyncing: false})"}),
        Settings("settings-bridges-delete-while-searching", 0,
                 {"tarvo.searching = true", "later:settingsPanels.itemAt(0).content.deleteAll()"}),
        Window("blocker", {"later:showBlocker(true, 'Linking entertainment area to zone....')"}),
    };
}

}  // namespace

const std::vector<ShotScreen>& AllShotScreens() {
    static const std::vector<ShotScreen> screens = MakeScreens();
    return screens;
}

const ShotScreen* FindShotScreen(const QString& name) {
    for (const ShotScreen& screen : AllShotScreens()) {
        if (screen.name == name) {
            return &screen;
        }
    }
    return nullptr;
}

}  // namespace CorvaneShot
