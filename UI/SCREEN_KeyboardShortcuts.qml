import QtQuick
import "Fonts"
import "Items"

// Settings screen: the nine global shortcuts in three groups.
Item {
    id: root
    property string title: qsTr("L-Keyboard shortcuts")
    property string description: ""

    width: 704
    height: 720

    // Leaving (or entering) the page cancels a recording.
    onVisibleChanged: tarvo.capturing = -1

    function shortcut(i) {
        return tarvo.shortcuts && tarvo.shortcuts.length > i ? tarvo.shortcuts[i] : ""
    }
    function resetShortcut(i) {
        const list = Array.from(tarvo.shortcuts)
        list[i] = ""
        tarvo.shortcuts = list
    }

    Flickable {
        id: flick
        x: 60
        width: 605
        height: 579
        contentWidth: 584
        contentHeight: groups.height + 40
        clip: true
        Column {
            id: groups
            width: 584
            spacing: 20
            ShortcutPanel {
                heading: qsTr("L-Controlling Sync Modes")
                panelHeight: 236
                rows: [[0, qsTr("L-Turn on / off Light Sync")], [1, qsTr("L-Switch to movie mode")],
                       [2, qsTr("L-Switch to music mode")], [3, qsTr("L-Switch to game mode")]]
            }
            ShortcutPanel {
                heading: qsTr("L-Fine-tune your experience")
                panelHeight: 203
                rows: [[4, qsTr("L-Increase brightness")], [5, qsTr("L-Decrease brightness")], [8, qsTr("L-Turn on / off lights")]]
            }
            ShortcutPanel {
                heading: qsTr("L-Capture area (beta feature)")
                note: qsTr("L-Manually setup capture area on your screen or reset to full screen(default).")
                panelHeight: 203
                rows: [[6, qsTr("L-Manual capture area")], [7, qsTr("L-Reset to full screen")]]
            }
        }
    }
    Rectangle {
        visible: flick.contentHeight > flick.height
        x: flick.x + flick.width - 7
        y: flick.y + flick.visibleArea.yPosition * flick.height
        width: 7
        height: flick.visibleArea.heightRatio * flick.height
        radius: 3
        color: "#ffffff"
        opacity: 0.1
    }

    component ShortcutPanel: Rectangle {
        id: panel
        property string heading
        property string note: ""
        property int panelHeight: 200
        property var rows: []
        width: 584
        height: panelHeight
        radius: 8
        color: Qt.rgba(1, 1, 1, 0.08)
        Text {
            id: headingText
            x: 20
            y: 22
            text: parent.heading
            color: "#ffffff"
            opacity: 0.5
            font.family: Fonts.fontBold.zvname
            font.weight: Font.Bold
            font.pixelSize: 16
        }
        Text {
            id: noteText
            x: 20
            anchors.top: headingText.bottom
            anchors.topMargin: 8
            width: 544
            visible: parent.note !== ""
            wrapMode: Text.WordWrap
            text: parent.note
            color: "#ffffff"
            opacity: 0.7
            font.family: Fonts.fontRegular.zvname
            font.pixelSize: 12
        }
        Column {
            x: 20
            anchors.top: noteText.visible ? noteText.bottom : headingText.bottom
            anchors.topMargin: 20
            spacing: 12
            Repeater {
                model: panel.rows
                ITEM_KeyboardShortcut {
                    required property var modelData
                    objectName: "shortcut" + modelData[0]
                    name: modelData[1]
                    keys: root.shortcut(modelData[0])
                    capturing: tarvo.capturing === modelData[0]
                    onCapture: tarvo.capturing = modelData[0]
                    onReset: root.resetShortcut(modelData[0])
                }
            }
        }
    }
}
