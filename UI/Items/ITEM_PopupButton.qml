import QtQuick
import "../Fonts"

// The round 32-high button of the popups.
Rectangle {
    id: root
    property string text
    property color bgColor: "#ffffff"
    property color textColor: "#000000"
    signal clicked()

    width: label.implicitWidth + 35
    height: 32
    radius: 16
    color: bgColor
    scale: mouse.containsMouse ? 1.05 : 1
    Behavior on scale { NumberAnimation { duration: 60 } }
    Text {
        id: label
        anchors.centerIn: parent
        text: root.text
        color: root.textColor
        font.family: Fonts.fontBold.zvname
        font.weight: Font.Bold
        font.pixelSize: 12
    }
    MouseArea {
        id: mouse
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: root.clicked()
    }
}
