import QtQuick
import "../Fonts"
import "../Effects"

// A round mode button of the main menu (Scenes, Games, Audio, Video) with its label.
Item {
    id: root
    property int appMode: 0
    property string imageSourceOff
    property string imageSourceOn
    property string text
    property bool checkable: true
    readonly property bool isChecked: tarvo.appMode === appMode
    readonly property bool isHovered: mouse.containsMouse
    property bool useNotification: false
    property bool customEnabled: true
    readonly property bool notificationEnabled: isHovered && state === "Hover2"

    width: 64
    height: 70

    state: {
        if (isChecked)
            return "Selected"
        if (useNotification) {
            if (!customEnabled)
                return isHovered ? "Hover2" : "Disabled"
        } else if (!enabled) {
            return "Disabled"
        }
        return isHovered ? "Hover" : ""
    }
    readonly property bool dimmed: state === "Disabled" || state === "Hover2"

    Item {
        id: disc
        width: 48
        height: 48
        anchors.horizontalCenter: parent.horizontalCenter
        scale: root.state === "Hover" ? 1.05 : 1
        Behavior on scale { NumberAnimation { duration: 60 } }
        ZVDropShadowGB {
            anchors.fill: background
            source: background
            verticalOffset: 5
            radius: 16
            color: "#60000000"
            visible: root.state === "Selected"
        }
        Rectangle {
            id: background
            anchors.fill: parent
            radius: width / 2
            color: root.state === "Selected" ? "#ffffff" : Qt.rgba(1, 1, 1, root.state === "Hover" ? 0.15 : 0.1)
        }
        Image {
            anchors.centerIn: parent
            width: 32
            height: 32
            // Paths are given relative to the UI folder.
            source: "../" + (root.state === "Selected" ? root.imageSourceOn : root.imageSourceOff)
            opacity: root.dimmed ? 0.5 : 1
        }
    }
    Text {
        anchors.top: disc.bottom
        anchors.topMargin: 6
        anchors.horizontalCenter: parent.horizontalCenter
        text: root.text
        color: "#ffffff"
        opacity: root.dimmed ? 0.5 : 1
        font.family: root.state === "Selected" ? Fonts.fontBold.zvname : Fonts.fontRegular.zvname
        font.weight: root.state === "Selected" ? Font.Bold : Font.Normal
        font.pixelSize: 12
    }
    MouseArea {
        id: mouse
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: root.customEnabled && root.enabled && !root.isChecked ? Qt.PointingHandCursor : Qt.ArrowCursor
        onClicked: {
            if (root.customEnabled && root.enabled && root.checkable && !root.isChecked)
                tarvo.appMode = root.appMode
        }
    }
}
