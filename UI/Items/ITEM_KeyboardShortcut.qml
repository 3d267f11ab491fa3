import QtQuick
import "../Fonts"

// One global shortcut: its label, the keys, and a reset button.
Item {
    id: root
    property string name
    property string keys
    property bool capturing: false
    signal reset()
    signal capture()

    width: 544
    height: 30
    state: capturing ? "InFocus" : (keys !== "" ? "WithContent" : "")

    Text {
        width: 204
        anchors.verticalCenter: parent.verticalCenter
        text: root.name
        // Two lines fit the row: a longer translation wraps rather than ending in an ellipsis.
        wrapMode: Text.Wrap
        maximumLineCount: 2
        lineHeightMode: Text.FixedHeight
        lineHeight: 14
        elide: Text.ElideRight
        color: "#ffffff"
        font.family: Fonts.fontRegular.zvname
        font.pixelSize: 12
    }
    Rectangle {
        id: box
        anchors.right: parent.right
        width: 330
        height: 30
        radius: 3
        color: Qt.rgba(1, 1, 1, root.state === "InFocus" ? 0.06 : 0.02)
        border.width: 2
        border.color: Qt.rgba(1, 1, 1, root.state === "InFocus" ? 0.22 : 0.1)
        Text {
            x: 10
            anchors.verticalCenter: parent.verticalCenter
            text: root.keys !== "" ? root.keys : (root.capturing ? "" : qsTr("L-Type to create shorcut"))
            textFormat: Text.PlainText
            color: "#ffffff"
            opacity: root.keys !== "" ? 1 : 0.5
            font.family: Fonts.fontRegular.zvname
            font.pixelSize: 12
        }
        MouseArea {
            objectName: "captureArea"
            anchors.fill: parent
            cursorShape: Qt.PointingHandCursor
            onClicked: root.capture()
        }
        Item {
            objectName: "resetButton"
            visible: root.state === "WithContent"
            anchors.right: parent.right
            width: 30
            height: 30
            Image { anchors.centerIn: parent; width: 9; height: 9; source: "../Images/DailyUI/ICO_close.png" }
            MouseArea { anchors.fill: parent; cursorShape: Qt.PointingHandCursor; onClicked: root.reset() }
        }
    }
}
