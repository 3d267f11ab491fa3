import QtQuick
import "../Fonts"
import "../Effects"

// The ten built-in scenes to copy into a new zone, each with a tick box; all chosen at first.
Item {
    id: root
    property int sceneCardWidth: 102
    property int sceneCardHeight: 144
    property var choices: [true, true, true, true, true, true, true, true, true, true]
    // A row of cards with the gap below it; the list stops only between rows.
    readonly property int rowHeight: sceneCardHeight + 14
    readonly property int rowCount: Math.ceil(scenes.length / Math.max(1, Math.floor(width / (sceneCardWidth + 14))))

    function getSelectedScenes() { return choices }
    function toggle(type) {
        const next = choices.slice()
        next[type] = !next[type]
        choices = next
    }

    readonly property var scenes: [
        { type: 0, icon: "IMG_daylightIcon.png", name: qsTr("L-Daylight") },
        { type: 1, icon: "IMG_eveningGlowIcon.png", name: qsTr("L-Evening Glow") },
        { type: 2, icon: "IMG_readingIcon.png", name: qsTr("L-Reading") },
        { type: 3, icon: "IMG_freshMorningIcon.png", name: qsTr("L-Fresh Morning") },
        { type: 4, icon: "IMG_sunsetBay.png", name: qsTr("L-Sunset Bay") },
        { type: 5, icon: "IMG_forestWalk.png", name: qsTr("L-Forest Walk") },
        { type: 6, icon: "IMG_northernSky.png", name: qsTr("L-Northern Sky") },
        { type: 7, icon: "IMG_ember.png", name: qsTr("L-Ember") },
        { type: 8, icon: "IMG_deepOcean.png", name: qsTr("L-Deep Ocean") },
        { type: 9, icon: "IMG_lavenderField.png", name: qsTr("L-Lavender Field") }
    ]

    width: 400
    height: 330

    GridView {
        id: grid
        anchors.fill: parent
        clip: true
        cellWidth: root.sceneCardWidth + 14
        cellHeight: root.rowHeight
        snapMode: GridView.SnapToRow
        boundsBehavior: Flickable.StopAtBounds
        model: root.scenes
        delegate: Item {
            id: entry
            required property var modelData
            width: root.sceneCardWidth
            height: root.sceneCardHeight
            Rectangle { anchors.fill: parent; radius: 12; color: "#ffffff"; opacity: 0.1 }
            Rectangle {
                id: iconFrame
                anchors.horizontalCenter: parent.horizontalCenter
                y: 14
                width: 50
                height: 50
                radius: 25
                color: "transparent"
                border.width: 1
                border.color: "#30ffffff"
                Image { anchors.centerIn: parent; width: 48; height: 48; source: "../Images/DailyUI/scenes_icons/" + entry.modelData.icon }
            }
            Text {
                anchors.top: iconFrame.bottom
                anchors.topMargin: 8
                anchors.horizontalCenter: parent.horizontalCenter
                width: parent.width - 12
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.WordWrap
                maximumLineCount: 2
                elide: Text.ElideRight
                text: entry.modelData.name
                color: "#ffffff"
                opacity: 0.75
                font.family: Fonts.fontBold.zvname
                font.weight: Font.Bold
                font.pixelSize: 12
            }
            Rectangle {
                objectName: "tick" + entry.modelData.type
                readonly property bool ticked: root.choices[entry.modelData.type]
                anchors.horizontalCenter: parent.horizontalCenter
                anchors.bottom: parent.bottom
                anchors.bottomMargin: 12
                width: 24
                height: 24
                radius: 12
                color: ticked ? "#ff007aff" : "transparent"
                border.width: 1
                border.color: ticked ? "#ff5ba9ff" : "#30ffffff"
                Image { anchors.centerIn: parent; visible: parent.ticked; width: 12; height: 10; source: "../Images/Onboarding/ICO_checkmark.png" }
                MouseArea { anchors.fill: parent; cursorShape: Qt.PointingHandCursor; onReleased: if (containsMouse) root.toggle(entry.modelData.type) }
            }
        }
    }
    // More rows than the view shows: how far the list is turned.
    Rectangle {
        visible: grid.contentHeight > grid.height
        anchors.right: parent.right
        width: 4
        radius: 2
        color: "#3e3e3e"
        height: grid.visibleArea.heightRatio * grid.height
        y: grid.visibleArea.yPosition * grid.height
    }
}
