import QtQuick
import QtTest
import "qrc:/UI/Items"

// The busy indicator turns only while it can be seen: a hidden one that kept turning would keep
// its window rendering every frame.
Item {
    id: scene
    width: 100
    height: 100

    Item {
        id: holder
        ITEM_LoaderIcon { id: icon }
    }

    TestCase {
        name: "BusyIndicator"
        when: windowShown

        function cleanup() {
            holder.visible = true
            icon.visible = true
        }

        function test_turnsOnlyWhileVisible_data() {
            return [
                { tag: "shown", holderVisible: true, iconVisible: true, running: true },
                { tag: "icon hidden", holderVisible: true, iconVisible: false, running: false },
                { tag: "parent hidden", holderVisible: false, iconVisible: true, running: false }
            ]
        }
        function test_turnsOnlyWhileVisible(data) {
            holder.visible = data.holderVisible
            icon.visible = data.iconVisible
            compare(findChild(icon, "spin").running, data.running)
        }

        function test_startsAgainWhenShown() {
            icon.visible = false
            verify(!findChild(icon, "spin").running)
            icon.visible = true
            verify(findChild(icon, "spin").running)
        }
    }
}
