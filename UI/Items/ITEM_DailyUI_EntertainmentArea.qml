import QtQuick
import "../Fonts"
import "../Util/Util.js" as Util

// An entertainment-area tile: name, status line, optional linked-zone button and, while another
// application syncs the area, a notice on hover placed in `notifVisualParent`.
Item {
    id: root
    property int index: 0
    property string name
    property string owner: ""
    property bool current: GridView.isCurrentItem
    property bool lights: false
    property Item notifVisualParent: root
    property double notifMoveToCheck: 0
    property bool zoneOpButtonIsVisible: false
    property bool isLinkedToZone: false
    readonly property bool hasOwner: owner !== ""
    signal selected()
    signal linkToZone()
    signal unlinkFromZone()

    width: 168
    height: 86

    state: {
        if (current)
            return (tarvo.streaming || !hasOwner) ? "CurrentArea" : "CurrentAreaAlreadySyncing"
        return hasOwner ? "AlreadySyncing" : ""
    }
    readonly property string statusText: {
        if (!tarvo.streaming && hasOwner)
            return qsTr("L-Syncing to %1").arg(owner)
        if (current)
            return qsTr("L-Current area")
        return qsTr("L-Available - lights are %1").arg(lights ? qsTr("L-on") : qsTr("L-off"))
    }

    Rectangle {
        id: background
        anchors.fill: parent
        radius: 8
        color: "#ffffff"
        opacity: {
            if (root.state === "CurrentArea" || root.state === "CurrentAreaAlreadySyncing")
                return 0.22
            if (root.state === "AlreadySyncing")
                return 0.04
            return tileButton.containsMouse ? 0.10 : 0.08
        }
        Behavior on opacity { NumberAnimation { duration: 80; easing.type: Easing.InQuad } }
    }
    MouseArea {
        id: tileButton
        anchors.fill: parent
        hoverEnabled: true
        enabled: !sceneCardController.loading
        cursorShape: Qt.PointingHandCursor
        onClicked: root.selected()
    }
    Text {
        id: nameText
        x: 16
        y: 16
        width: root.width - 32
        text: root.name
        textFormat: Text.PlainText
        elide: Text.ElideRight
        color: "#ffffff"
        opacity: root.state === "AlreadySyncing" ? 0.5 : 1
        font.family: Fonts.fontBold.zvname
        font.weight: Font.Bold
        font.pixelSize: 14
        Behavior on opacity { NumberAnimation { duration: 80; easing.type: Easing.InQuad } }
    }
    Text {
        id: statusLine
        x: 16
        anchors.top: nameText.bottom
        anchors.topMargin: 4
        width: root.width - 32
        text: root.statusText
        textFormat: Text.PlainText
        // A longer translation takes a second line where the zone button leaves room for it.
        wrapMode: Text.Wrap
        maximumLineCount: root.zoneOpButtonIsVisible ? 1 : 2
        elide: Text.ElideRight
        color: root.state === "AlreadySyncing" || root.state === "CurrentAreaAlreadySyncing" ? "#e63535" : "#ffffff"
        opacity: root.state === "" ? 0.7 : 1
        font.family: Fonts.fontRegular.zvname
        font.pixelSize: 11
    }
    ITEM_Button {
        objectName: "zoneButton"
        visible: root.zoneOpButtonIsVisible
        enabled: !sceneCardController.loading
        x: 16
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 8
        text: root.isLinkedToZone ? qsTr("L-Delete linked zone") : qsTr("L-Create linked zone")
        textSize: 10
        horizontalPadding: 20
        onClicked: root.isLinkedToZone ? root.unlinkFromZone() : root.linkToZone()
    }

    ITEM_Notification_AlreadySyncing {
        id: notice
        objectName: "areaNotice"
        parent: root.notifVisualParent
        z: 100
        enabled: tileButton.containsMouse && (root.state === "AlreadySyncing" || root.state === "CurrentAreaAlreadySyncing")
        description: qsTr("L-%1 is syncing with <span style='color: rgb(230, 53, 53)'>%2</span>.")
            .arg(Util.escapeHtml(root.name)).arg(Util.escapeHtml(root.owner))
        onEnabledChanged: if (enabled) root.placeNotice()
    }
    onNotifMoveToCheckChanged: if (notice.enabled) placeNotice()

    // Centred above the tile, in the coordinates of the notice's parent.
    function placeNotice() {
        const p = root.mapToItem(notice.parent, root.width / 2 - notice.width / 2, -notice.height)
        notice.x = p.x
        notice.y = p.y
    }
}
