import QtQuick
import QtTest
import "qrc:/UI"
import "qrc:/UI/Items"

// The game preferences screen, its cards and the add-game panel.
Item {
    id: scene
    width: 1218
    height: 720

    ITEM_Popup { id: popup_info; width: 1218; height: 720; z: 10 }
    property Item popup_add_game: null
    SCREEN_GamePreferences { id: games }
    ITEM_AddGame { id: addGame; x: 560; y: 300; visible: false }

    TestCase {
        name: "GamePreferences"
        when: windowShown

        function init() {
            popup_info.state = "Closed"
            tarvo.aiSupported = true
            settings.aiDetectGameEventsEnabled = false
            settings.automaticDisplay = false
            settings.displayList = [{ width: 1920, height: 1080, x: 0, y: 0, desc: "A", selected: true, primary: true },
                                    { width: 1920, height: 1080, x: 1920, y: 0, desc: "B", selected: true, primary: false }]
            processtracker.calls = []
            for (const card of modelGameCard)
                card.enabled = true
        }

        function test_aiEffectsWithTwoDisplaysAskFirst() {
            const toggle = findChild(games, "aiSwitch")
            mouseClick(toggle)
            compare(popup_info.state, "Open")
            verify(!settings.aiDetectGameEventsEnabled)
            mouseClick(findChild(popup_info, "cancelButton"))
            verify(!toggle.checkedRead)
            verify(!settings.aiDetectGameEventsEnabled)
            verify(!settings.automaticDisplay)

            mouseClick(toggle)
            mouseClick(findChild(popup_info, "okButton"))
            verify(settings.automaticDisplay)
            verify(settings.aiDetectGameEventsEnabled)
        }

        function test_aiEffectsWithOneDisplayAskNothing() {
            settings.displayList = [{ width: 1920, height: 1080, x: 0, y: 0, desc: "A", selected: true, primary: true }]
            mouseClick(findChild(games, "aiSwitch"))
            compare(popup_info.state, "Closed")
            verify(settings.aiDetectGameEventsEnabled)
        }

        function test_suggestionNeedsAnEnabledCardAndNoStartupRegistration() {
            settings.autoStartCorvaneSuggestion = true
            generalPreferences.registerForStartup = false
            verify(games.showSuggestion)
            for (const card of modelGameCard)
                card.enabled = false
            verify(!games.showSuggestion)
            modelGameCard[0].enabled = true
            generalPreferences.registerForStartup = true
            verify(!games.showSuggestion)
            generalPreferences.registerForStartup = false
            settings.autoStartCorvaneSuggestion = false
        }

        function test_cardWritesBackAndRemoves() {
            const list = findChild(games, "gameList")
            const card = list.itemAtIndex(0)
            mouseClick(findChild(card, "autoStartSwitch"))
            verify(!modelGameCard[0].enabled)
            mouseClick(findChild(card, "removeButton"))
            compare(processtracker.calls[0].name, "onRemoveGameAutoTrack")
            compare(processtracker.calls[0].args, [modelGameCard[0].cardId])
        }

        function test_titleEditing() {
            const card = findChild(games, "gameList").itemAtIndex(1)
            const title = findChild(card, "titleInput")
            const stored = modelGameCard[1].gameTitle
            title.forceActiveFocus()
            keyClick(Qt.Key_X)
            keyClick(Qt.Key_Escape)
            compare(title.text, stored)
            compare(modelGameCard[1].gameTitle, stored)
            title.forceActiveFocus()
            keyClick(Qt.Key_Return)
            compare(modelGameCard[1].gameTitle, stored)
            title.forceActiveFocus()
            title.selectAll()
            keyClick(Qt.Key_A)
            keyClick(Qt.Key_Return)
            compare(modelGameCard[1].gameTitle, "a")
            modelGameCard[1].gameTitle = stored
            verify(title.maximumLength === 35)
        }

        function test_openingAListOnOneCardClosesTheOthers() {
            const list = findChild(games, "gameList")
            const first = findChild(list.itemAtIndex(0), "areaList")
            const second = findChild(list.itemAtIndex(1), "areaList")
            first.children[0].open()
            verify(first.children[0].isOpen)
            second.children[0].open()
            verify(second.children[0].isOpen)
            verify(!first.children[0].isOpen)
            second.children[0].close()
        }

        function test_addGameNeedsAProcessOrAFile() {
            addGame.visible = true
            const button = findChild(addGame, "addGameButton")
            verify(!button.enabled)
            findChild(addGame, "processList").currentSelection = 0
            verify(button.enabled)
            mouseClick(button)
            compare(processtracker.calls.map(c => c.name), ["onCreateNewGameAutoTrack"])
            compare(processtracker.calls[0].args, ["/usr/games/space-racer", "", "", 1])
            addGame.visible = false
        }

        function test_browsedLinksAreRefused() {
            addGame.visible = true
            addGame.fileChosen("file:///home/user/start-game.sh")
            compare(addGame.filePath, "")
            compare(addGame.fileName, "")
            compare(popup_info.state, "Open")
            // The refusal is one catalogue text with the support page filled in.
            verify(popup_info.desc.indexOf("<a href='https://") > 0, popup_info.desc)
            verify(popup_info.desc.indexOf("%1") < 0, popup_info.desc)
            addGame.fileChosen("file:///usr/games/dungeon")
            compare(addGame.filePath, "file:///usr/games/dungeon")
            compare(addGame.fileName, "dungeon")
            compare(addGame.method, 2)
            verify(findChild(addGame, "addGameButton").enabled)
            addGame.visible = false
        }
    }
}
