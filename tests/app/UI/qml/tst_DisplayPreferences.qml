import QtQuick
import QtTest
import "qrc:/UI"
import "qrc:/UI/Items"
import "qrc:/UI/Util/DisplayLayout.js" as Layout

// The display picture's maths and selection rules, and the wireless delay.
Item {
    id: scene
    width: 1004
    height: 900

    ITEM_DisplayPanel {
        id: panel
        width: 400
        displayListHeight: 280
        displayList: [
            { width: 1920, height: 1080, x: 0, y: 0, desc: "A", selected: true, primary: true },
            { width: 1920, height: 1080, x: 1920, y: 0, desc: "B", selected: false, primary: false },
            { width: 1920, height: 1080, x: 3840, y: 0, desc: "C", selected: false, primary: false }
        ]
    }
    SCREEN_DisplayPreferences { id: displayScreen; x: 420; visible: false }

    TestCase {
        name: "DisplayPreferences"
        when: windowShown

        function init() {
            settings.automaticDisplay = false
            settings.aiDetectGameEventsEnabled = false
            aiContentTracker.enabledForAutoSync = false
            settings.selections = []
            settings.syncDelay = 0
            panel.generateDisplayGraphics()
        }

        function test_oneDisplayFillsTheArea() {
            const placed = Layout.layout([{ width: 1920, height: 1080, x: 0, y: 0 }], 400, 280, 40)
            fuzzyCompare(placed.scale, 380 / 1920, 1e-9)
            fuzzyCompare(placed.tiles[0].width, 1920 * 380 / 1920 - 4, 1e-9)
            fuzzyCompare(placed.tiles[0].height, 1080 * 380 / 1920 - 4, 1e-9)
            // Centred vertically in the 260-pixel drawing height below the offset.
            fuzzyCompare(placed.tiles[0].y, 40 + (260 - 1080 * 380 / 1920) / 2 + 2, 1e-9)
            fuzzyCompare(placed.tiles[0].x, 12, 1e-9)
        }

        function test_tilesFollowTheLayout() {
            const tile = findChild(panel, "item_display1")
            compare(tile.resolution, "1920 x 1080")
            verify(tile.enabled)
            const placed = Layout.layout(panel.displayList, 400, 280, 40)
            compare(tile.displayX, Math.floor(placed.tiles[1].x))
            compare(findChild(panel, "item_display_desc2").name, "C")
        }

        function test_theOnlySelectedTileStaysSelected() {
            const first = findChild(panel, "item_display0")
            verify(first.selected)
            mouseClick(first)
            verify(first.selected)
            compare(settings.selections, [])
        }

        function test_selectingSendsAndUnselectingIsAllowedWhileAnotherStays() {
            mouseClick(findChild(panel, "item_display1"))
            compare(settings.selections, [[1, true]])
            mouseClick(findChild(panel, "item_display0"))
            compare(settings.selections, [[1, true], [0, false]])
        }

        function test_withAIEffectsOnlyOneDisplayStaysSelected() {
            const list = panel.displayList
            panel.displayList = [Object.assign({}, list[0]), Object.assign({}, list[1], { selected: true }), list[2]]
            panel.generateDisplayGraphics()
            verify(findChild(panel, "item_display1").selected)
            settings.aiDetectGameEventsEnabled = true
            mouseClick(findChild(panel, "item_display2"))
            compare(settings.selections, [[2, true], [0, false], [1, false]])
            verify(!findChild(panel, "item_display0").selected)
            verify(!findChild(panel, "item_display1").selected)
            verify(findChild(panel, "aiWarning").visible)
            panel.displayList = list
        }

        function test_automaticDisplayShowsThePrimaryAndLocksTheTiles() {
            findChild(panel, "item_display1").selected = true
            settings.automaticDisplay = true
            verify(findChild(panel, "item_display0").selected)
            verify(!findChild(panel, "item_display1").selected)
            verify(!findChild(panel, "item_display1").enabled)
            settings.automaticDisplay = false
            verify(findChild(panel, "item_display1").enabled)
        }

        function test_delayLabel_data() {
            return [
                { tag: "0", step: 0, ms: 0 },
                { tag: "27", step: 27, ms: 450 },
                { tag: "54", step: 54, ms: 900 },
                { tag: "1", step: 1, ms: 17 }
            ]
        }
        function test_delayLabel(data) {
            compare(Layout.delayMilliseconds(data.step), data.ms)
        }

        function test_delayIsWrittenOnlyOnRelease() {
            displayScreen.visible = true
            const flick = displayScreen.children[0]
            flick.contentY = flick.contentHeight - flick.height
            const toggle = findChild(displayScreen, "delaySwitch")
            mouseClick(toggle)
            verify(findChild(displayScreen, "delayBox").visible)
            compare(settings.syncDelay, 0)
            flick.contentY = flick.contentHeight - flick.height
            const slider = findChild(displayScreen, "delaySlider")
            const x27 = 10 + 27 / 54 * (slider.width - 20)
            mousePress(slider, x27, 12)
            mouseMove(slider, x27 + 1, 12)
            compare(slider.value, 27)
            compare(settings.syncDelay, 0)
            verify(findChild(displayScreen, "delayLabel").text.indexOf("450 ms") >= 0)
            mouseRelease(slider, x27 + 1, 12)
            compare(settings.syncDelay, 27)
            // The switch turned off writes 0 and hides the box.
            mouseClick(toggle)
            compare(settings.syncDelay, 0)
            verify(!findChild(displayScreen, "delayBox").visible)
            displayScreen.visible = false
        }
    }
}
