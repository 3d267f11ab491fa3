import QtQuick
import QtTest
import "qrc:/UI/Items"

// Area tiles, the settings entry and the two drop lists of the game cards.
Item {
    id: scene
    width: 600
    height: 600

    ITEM_DailyUI_EntertainmentArea { id: tile; x: 100; y: 200; name: "Cinema"; notifVisualParent: scene }

    QtObject {
        id: owner
        property int intensity: 1
        property int area: -1
    }
    ITEM_IntensityDropList { id: intensity; x: 300; y: 20; currentSelection: owner.intensity; parentBoundToCheck: scene }
    ITEM_EntertainmentAreaDropList { id: areas; x: 300; y: 300; currentSelection: owner.area; parentBoundToCheck: scene }
    ITEM_ButtonSettings { id: entry; x: 10; y: 500; settingsId: 7 }

    TestCase {
        name: "AreaTiles"
        when: windowShown

        function init() {
            tarvo.streaming = false
            tile.owner = ""
            tile.current = false
            tile.lights = false
            sceneCardController.loading = false
        }

        function test_statusAndState_data() {
            return [
                { tag: "available, lights off", current: false, owner: "", streaming: false, lights: false, state: "", status: "L-Available - lights are %1".replace("%1", "L-off") },
                { tag: "available, lights on", current: false, owner: "", streaming: false, lights: true, state: "", status: "L-Available - lights are %1".replace("%1", "L-on") },
                { tag: "current", current: true, owner: "", streaming: false, lights: true, state: "CurrentArea", status: "L-Current area" },
                { tag: "owned by another app", current: false, owner: "Other", streaming: false, lights: true, state: "AlreadySyncing", status: "L-Syncing to %1".replace("%1", "Other") },
                { tag: "current and owned", current: true, owner: "Other", streaming: false, lights: true, state: "CurrentAreaAlreadySyncing", status: "L-Syncing to %1".replace("%1", "Other") },
                { tag: "current while this program syncs", current: true, owner: "Other", streaming: true, lights: true, state: "CurrentArea", status: "L-Current area" }
            ]
        }
        function test_statusAndState(data) {
            tile.current = data.current
            tile.owner = data.owner
            tile.lights = data.lights
            tarvo.streaming = data.streaming
            compare(tile.state, data.state)
            compare(tile.statusText, data.status)
        }

        function test_tileIsInertWhileScenesLoad() {
            const spy = createTemporaryObject(signalSpy, scene, { target: tile, signalName: "selected" })
            sceneCardController.loading = true
            mouseClick(tile)
            compare(spy.count, 0)
            sceneCardController.loading = false
            mouseClick(tile)
            compare(spy.count, 1)
        }

        function test_noticeFollowsTheTileAndEscapesNames() {
            tile.owner = "<b>Other</b>"
            mouseMove(tile, 20, 20)
            const notice = findChild(scene, "areaNotice")
            tryCompare(notice, "enabled", true)
            verify(notice.description.indexOf("&lt;b&gt;Other&lt;/b&gt;") >= 0)
            compare(notice.y, tile.y - notice.height)
            compare(notice.x, tile.x + tile.width / 2 - notice.width / 2)
            tile.y = 260
            tile.notifMoveToCheck = 60
            compare(notice.y, 260 - notice.height)
            tile.y = 200
            mouseMove(scene, 590, 590)
        }

        function test_intensityRowKeepsTheOwnersBinding() {
            intensity.children[0].open()
            intensity.children[0].currentSelection = 2
            compare(intensity.currentSelection, 2)
            // The owner's own binding is broken by the write; the list follows the outer value.
            intensity.currentSelection = 3
            compare(intensity.children[0].currentSelection, 3)
            compare(intensity.children[0].currentSelectionTitle, "L-Ultra")
        }

        function test_areaListFollowsOutsideWritesAndResets() {
            owner.area = 2
            compare(areas.currentSelection, 2)
            compare(areas.children[0].currentSelectionTitle, modelEntertainmentArea[2].name)
            owner.area = 1
            compare(areas.children[0].currentSelection, 1)
            areas.reset()
            compare(areas.children[0].currentSelectionTitle, "L-Default Entertainment Area")
        }

        function test_areaListDeleteKeyWhileOpen() {
            const spy = createTemporaryObject(signalSpy, scene, { target: areas, signalName: "dropListDelete" })
            areas.children[0].open()
            verify(areas.activeFocus)
            keyClick(Qt.Key_Delete)
            compare(spy.count, 1)
            areas.children[0].close()
            verify(!areas.activeFocus)
        }

        function test_settingsEntrySelectsItsSection() {
            tarvo.settingsScreen = 0
            verify(!entry.selected)
            mouseClick(entry)
            compare(tarvo.settingsScreen, 7)
            verify(entry.selected)
            tarvo.settingsScreen = 0
        }

        Component { id: signalSpy; SignalSpy {} }
    }
}
