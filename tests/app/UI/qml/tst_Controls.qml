import QtQuick
import QtTest
import "qrc:/UI/Items"

// The common controls: user-only signals, drop-list direction and scrolling, slider mapping.
Item {
    id: scene
    width: 600
    height: 400

    ITEM_Switch { id: toggle; x: 10; y: 10 }
    SignalSpy { id: toggleClicks; target: toggle; signalName: "clicked" }

    ITEM_Button { id: button; x: 100; y: 10; text: "Go" }
    SignalSpy { id: buttonClicks; target: button; signalName: "clicked" }

    ITEM_Slider { id: slider; x: 10; y: 100 }

    ListModel {
        id: fourRows
        ListElement { title: "Subtle" }
        ListElement { title: "Normal" }
        ListElement { title: "Intense" }
        ListElement { title: "Ultra" }
    }
    Component {
        id: row
        Item {
            width: ListView.view.width
            height: 36
            Text { text: typeof modelData === "object" ? modelData.name : String(modelData) }
        }
    }
    ITEM_DropList { id: nearTop; x: 300; y: 10; dataSource: fourRows; delegateItem: row; parentBoundToCheck: scene }
    ITEM_DropList { id: nearBottom; x: 300; y: 330; dataSource: fourRows; delegateItem: row; parentBoundToCheck: scene }

    property var manyRows: Array.from({ length: 30 }, (v, i) => ({ name: "Row " + i, icon: "" }))
    ITEM_ScrollableDropList { id: scrollable; x: 300; y: 100; dataSource: scene.manyRows; delegateItem: row; parentBoundToCheck: scene }

    TestCase {
        name: "Controls"
        when: windowShown

        function init() {
            toggle.enabledWrite = true
            toggle.checkedStart = false
            toggle.alwaysKeepCheckedStartBinding = true
            toggleClicks.clear()
            buttonClicks.clear()
            button.enabled = true
        }

        function test_switchSignalsOnlyUserToggles() {
            toggle.checkedStart = true
            verify(toggle.checkedRead)
            toggle.setChecked(false)
            verify(!toggle.checkedRead)
            compare(toggleClicks.count, 0)

            mouseClick(toggle)
            compare(toggleClicks.count, 1)
            verify(toggle.checkedRead)
            // The shown state still follows checkedStart after a user toggle.
            toggle.checkedStart = false
            toggle.checkedStart = true
            toggle.checkedStart = false
            verify(!toggle.checkedRead)
            compare(toggleClicks.count, 1)
        }

        function test_switchWritesBackWhenAsked() {
            toggle.alwaysKeepCheckedStartBinding = false
            mouseClick(toggle)
            verify(toggle.checkedStart)
        }

        function test_disabledSwitchAndButtonRefuseClicks() {
            toggle.enabledWrite = false
            verify(!toggle.enabledRead)
            mouseClick(toggle)
            compare(toggleClicks.count, 0)
            verify(!toggle.checkedRead)

            button.enabled = false
            mouseClick(button)
            compare(buttonClicks.count, 0)
            button.enabled = true
            mouseClick(button)
            compare(buttonClicks.count, 1)
        }

        function test_buttonSizeFollowsItsLabel() {
            const narrow = button.width
            button.text = "A much longer label"
            verify(button.width > narrow)
            compare(button.height, button.children[2].height + 20)
            button.text = "Go"
        }

        function test_dropListOpensAwayFromTheBoundEdge() {
            nearTop.open()
            compare(nearTop.state, "OpenDown")
            nearBottom.open()
            compare(nearBottom.state, "OpenUp")
            nearTop.close()
            nearBottom.close()
            compare(nearTop.state, "")
        }

        function test_dropListTitleAndClickToggles() {
            nearTop.currentSelection = 2
            compare(nearTop.currentSelectionTitle, "Intense")
            mouseClick(nearTop)
            verify(nearTop.isOpen)
            mouseClick(nearTop)
            verify(!nearTop.isOpen)
        }

        function test_scrollableDropListShowsNoSelectionAndScrolls() {
            scrollable.currentSelection = -1
            compare(scrollable.currentSelectionTitle, "Select")
            scrollable.currentSelection = 30
            compare(scrollable.currentSelectionTitle, "Select")
            scrollable.currentSelection = 3
            compare(scrollable.currentSelectionTitle, "Row 3")
            compare(scrollable.visibleListHeight, 200)
            scrollable.open()
            verify(scrollable.listView.contentHeight > scrollable.listView.height)
            scrollable.listView.contentY = 200
            compare(scrollable.listView.contentY, 200)
            scrollable.close()
        }

        function test_sliderMapsPointerToValue() {
            // Travel is inset by half the height at both ends.
            mouseClick(slider, 12, 12)
            fuzzyCompare(slider.value, 0, 1e-9)
            mouseClick(slider, 12 + (241 - 24) / 2, 12)
            // The pointer lands on a whole pixel: half a pixel of travel is 0.0023.
            fuzzyCompare(slider.value, 0.5, 0.005)
            mouseClick(slider, 240, 12)
            fuzzyCompare(slider.value, 1, 1e-9)
            slider.value = 0.25
            fuzzyCompare(slider.position, 0.25, 1e-9)
        }
    }
}
