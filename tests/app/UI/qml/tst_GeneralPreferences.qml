import QtQuick
import QtTest
import "qrc:/UI"
import "qrc:/UI/Items"

// The General Preferences and Keyboard Shortcuts screens against the fake preferences.
Item {
    id: scene
    width: 1004
    height: 720

    ITEM_Popup { id: popup_info; width: 1004; height: 720; z: 10 }
    SCREEN_GeneralPreferences { id: general }
    SCREEN_KeyboardShortcuts { id: shortcuts; x: 300; visible: false }

    TestCase {
        name: "GeneralPreferences"
        when: windowShown

        function init() {
            popup_info.state = "Closed"
            generalPreferences.language = 0
            generalPreferences.startSyncAtStartup = false
            generalPreferences.turnOnLightsAtStartup = false
            generalPreferences.razerAvailable = false
            generalPreferences.razerEnabled = true
            generalPreferences.publicSettingsAreProtected = false
            tarvo.capturing = -1
            tarvo.calls = []
            tarvo.shortcuts = ["a", "b", "c", "d", "e", "f", "g", "h", "i"]
        }

        function test_sameLanguageAsksNothing() {
            general.pickLanguage(1)
            compare(popup_info.state, "Closed")
            compare(generalPreferences.language, 0)
        }

        function test_otherLanguageAsksForARestartAndIsStored() {
            general.pickLanguage(4)
            compare(popup_info.state, "Open")
            compare(generalPreferences.language, 3)
            compare(findChild(general, "languageList").currentSelection, 4)
            // "Exit now" restarts; "Restart later" only closes.
            mouseClick(findChild(popup_info, "cancelButton"))
            compare(tarvo.callCount("restart"), 1)
            // The list stays bound to the stored language.
            generalPreferences.language = 5
            compare(findChild(general, "languageList").currentSelection, 6)
        }

        function test_startSyncAndTurnOnLightsExcludeEachOther() {
            const startSync = findChild(general, "startSyncRow").toggle
            const turnOn = findChild(general, "turnOnRow").toggle
            verify(startSync.enabledRead)
            verify(turnOn.enabledRead)
            mouseClick(startSync)
            verify(generalPreferences.startSyncAtStartup)
            verify(!turnOn.enabledRead)
            verify(findChild(general, "modeChooser").visible)
            mouseClick(startSync)
            verify(!generalPreferences.startSyncAtStartup)
            generalPreferences.turnOnLightsAtStartup = true
            verify(!startSync.enabledRead)
        }

        function test_startupModeButtonsWriteTheirValue() {
            generalPreferences.startSyncAtStartup = true
            mouseClick(findChild(general, "startupMode1"))
            compare(generalPreferences.syncStartupMode, 1)
            mouseClick(findChild(general, "startupMode3"))
            compare(generalPreferences.syncStartupMode, 3)
        }

        function test_protectedSettingsLockTheSharedRows() {
            generalPreferences.publicSettingsAreProtected = true
            verify(!findChild(general, "startupRow").toggle.enabledRead)
            verify(!findChild(general, "startSyncRow").toggle.enabledRead)
        }

        function test_unavailableRazerShowsOffAndCannotBeUsed() {
            const razer = findChild(general, "razerRow").toggle
            verify(!razer.checkedRead)
            verify(!razer.enabledRead)
            generalPreferences.razerAvailable = true
            verify(razer.checkedRead)
            verify(razer.enabledRead)
        }

        function test_performancePickWritesAndCloses() {
            const before = generalPreferences.performanceChanges
            const button = findChild(general, "cpuButton")
            general.children[0].contentY = 0
            mouseClick(button)
            compare(button.state, "Open")
            mouseClick(findChild(general, "cpuOption2"))
            compare(generalPreferences.selectedTrimeanSamples, 2)
            compare(button.state, "")
            compare(generalPreferences.performanceChanges, before + 2)
            generalPreferences.selectedTrimeanSamples = 1
        }

        function test_shortcutRowsCaptureAndReset() {
            shortcuts.visible = true
            const row2 = findChild(shortcuts, "shortcut2")
            const row8 = findChild(shortcuts, "shortcut8")
            compare(row8.keys, "i")
            mouseClick(findChild(row2, "captureArea"))
            compare(tarvo.capturing, 2)
            verify(row2.capturing)
            // Resetting another row leaves the recording running.
            row8.reset()
            compare(tarvo.shortcuts[8], "")
            compare(tarvo.shortcuts[2], "c")
            compare(tarvo.capturing, 2)
            // Leaving the page cancels it.
            shortcuts.visible = false
            compare(tarvo.capturing, -1)
        }
    }
}
