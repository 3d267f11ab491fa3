import QtQuick
import "../Fonts"

// One display of the display picture; a click toggles it.
Rectangle {
    id: root
    property int idx: 0
    property int displayX: 0
    property int displayY: 0
    property int displayWidth: 100
    property int displayHeight: 60
    property bool selected: false
    property string resolution
    signal displaySelected(int idx, bool selected)

    x: displayX
    y: displayY
    width: displayWidth
    height: displayHeight
    radius: 5
    border.width: 2
    border.color: "#000000"
    color: selected ? (enabled ? "#ff7bcc00" : "#337bcc00") : "#33ffffff"

    Column {
        anchors.centerIn: parent
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: root.idx + 1
            color: "#000000"
            font.family: Fonts.fontBold.zvname
            font.weight: Font.Bold
            font.pixelSize: 30
        }
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: root.resolution
            color: "#000000"
            font.family: Fonts.fontBold.zvname
            font.weight: Font.Bold
            font.pixelSize: 12
        }
    }
    MouseArea {
        anchors.fill: parent
        cursorShape: Qt.PointingHandCursor
        onClicked: {
            root.selected = !root.selected
            root.displaySelected(root.idx, root.selected)
        }
    }
}
