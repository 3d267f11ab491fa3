import QtQuick
import "../Fonts"

// One entry of the settings menu: icon, title, an optional coloured second line and an optional
// warning badge at the right end, which the texts end before.
Item {
    id: root
    property string iconPath: "Images/Settings/ICO_checkForUpdates.png"
    property string primaryText: "Settings"
    property string secondaryText: ""
    property string secondaryTextColor: "#ffffff"
    property bool warning: false
    property int settingsId: 0
    readonly property bool selected: tarvo.settingsScreen === settingsId

    width: 220
    height: 60

    Rectangle {
        anchors.fill: parent
        radius: 6
        color: "#ffffff"
        opacity: root.selected ? 0.22 : (mouse.containsMouse ? 0.04 : 0)
        Behavior on opacity { enabled: !root.selected; NumberAnimation { duration: 250; easing.type: Easing.OutExpo } }
    }
    Image {
        x: 16
        anchors.verticalCenter: parent.verticalCenter
        width: 32
        height: 32
        // Icon paths are given relative to the UI folder.
        source: root.iconPath !== "" ? "../" + root.iconPath : ""
    }
    Column {
        x: 60
        anchors.verticalCenter: parent.verticalCenter
        width: (root.warning ? badge.x - 6 : root.width - 10) - x
        Text {
            width: parent.width
            text: root.primaryText
            // Two lines fit the entry: longer translations wrap rather than end in an ellipsis.
            wrapMode: Text.Wrap
            maximumLineCount: 2
            elide: Text.ElideRight
            color: "#ffffff"
            font.family: Fonts.fontBold.zvname
            font.weight: Font.Bold
            font.pixelSize: 12
        }
        Text {
            visible: root.secondaryText !== ""
            width: parent.width
            text: root.secondaryText
            wrapMode: Text.Wrap
            maximumLineCount: 2
            elide: Text.ElideRight
            color: root.secondaryTextColor
            font.family: Fonts.fontBold.zvname
            font.weight: Font.Bold
            font.pixelSize: 11
        }
    }
    Item {
        id: badge
        objectName: "warningBadge"
        visible: root.warning
        anchors.right: parent.right
        anchors.rightMargin: 8
        anchors.verticalCenter: parent.verticalCenter
        width: 24
        height: 24
        Rectangle { anchors.centerIn: parent; width: 15; height: 15; radius: 5; color: "#ffffff" }
        Image { anchors.fill: parent; source: "../Images/DailyUI/ICO_warning.png" }
    }
    MouseArea {
        id: mouse
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: tarvo.settingsScreen = root.settingsId
    }
}
