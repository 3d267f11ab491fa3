import QtQuick
import "../Fonts"
import "../Effects"

// An intensity tile of a mode panel: selects the preset of its mode.
Item {
    id: root
    property int appMode: 0
    property int preset: -1
    property string imageSource
    property string text
    property int imageWidth: 24
    property int imageHeight: 10
    readonly property bool selected: tarvo.appMode === appMode && tarvo.preset === preset

    width: 85
    height: 62

    ZVDropShadowGB {
        anchors.fill: background
        source: background
        verticalOffset: 4
        radius: 12
        color: "#80000000"
        opacity: root.selected ? 0.8 : 0
    }
    Rectangle {
        id: background
        anchors.fill: parent
        radius: 8
        color: "#ffffff"
        opacity: root.selected ? 0.2 : (mouse.containsMouse ? 0.13 : 0.06)
    }
    Image {
        anchors.horizontalCenter: parent.horizontalCenter
        y: 12 + (20 - height) / 2
        width: root.imageWidth
        height: root.imageHeight
        // Paths are given relative to the UI folder.
        source: root.imageSource !== "" ? "../" + root.imageSource : ""
        opacity: root.selected ? 1 : 0.6
    }
    Text {
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 10
        text: root.text
        color: "#ffffff"
        opacity: root.selected ? 0.8 : (mouse.containsMouse ? 0.4 : 0.6)
        font.family: root.selected ? Fonts.fontBold.zvname : Fonts.fontRegular.zvname
        font.weight: root.selected ? Font.Bold : Font.Normal
        font.pixelSize: 12
    }
    MouseArea {
        id: mouse
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: root.selected ? Qt.ArrowCursor : Qt.PointingHandCursor
        onClicked: {
            if (!root.selected) {
                tarvo.preset = root.preset
                tarvo.onUIPresetChange()
            }
        }
    }
}
