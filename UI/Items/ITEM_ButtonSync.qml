import QtQuick
import "../Fonts"
import "../Effects"
import "../Util"
import "../Util/Util.js" as Util

// The start/stop light sync pill of the main menu, with the notices that explain why it cannot
// start or that another application syncs the area.
Item {
    id: root
    readonly property bool checkedRead: tarvo.streaming
    readonly property bool checkableRead: root.enabled && tarvo.selectedArea !== null && tarvo.connected
                                          && tarvo.selectedArea.index >= 0
    readonly property bool alreadySyncing: mouse.containsMouse && CorvaneState.alreadySyncing
    // How far above the button its notices end: the menu lifts them over a message card.
    property real noticeMargin: 6
    signal clicked()

    width: label.implicitWidth + 58
    height: 40

    state: !checkableRead ? "disabled"
         : (mouse.containsMouse ? (checkedRead ? "hover_on_streaming" : "hover_on")
                                : (checkedRead ? "stopsync" : ""))
    readonly property bool redLook: state === "stopsync" || state === "hover_on_streaming"

    ZVDropShadowGB {
        anchors.fill: pill
        source: pill
        verticalOffset: root.state.startsWith("hover") ? 8 : 5
        radius: root.state.startsWith("hover") ? 24 : 16
        color: "#80000000"
        visible: root.state !== "disabled"
    }
    Rectangle {
        id: pill
        anchors.fill: parent
        radius: height / 2
        color: root.redLook ? "#e63535" : "#7bcc00"
        Rectangle {
            anchors.fill: parent
            radius: parent.radius
            color: "#000000"
            opacity: root.state === "disabled" ? 0.3 : 0
            Behavior on opacity { NumberAnimation { duration: 60 } }
        }
    }
    Text {
        id: label
        anchors.centerIn: parent
        text: root.redLook ? qsTr("L-Stop light sync") : qsTr("L-Start light sync")
        color: "#ffffff"
        font.family: Fonts.fontBold.zvname
        font.weight: Font.Bold
        font.pixelSize: 14
    }
    scale: root.state.startsWith("hover") ? 1.05 : 1
    Behavior on scale { NumberAnimation { duration: 60 } }

    MouseArea {
        id: mouse
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: root.checkableRead ? Qt.PointingHandCursor : Qt.ArrowCursor
        onClicked: if (root.checkableRead) root.clicked()
    }

    ITEM_Notification_AlreadySyncing {
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.top
        anchors.bottomMargin: root.noticeMargin
        enabled: root.alreadySyncing
        description: {
            const busy = Util.getBusyEntertainmentArea()
            return qsTr("L-%1 is syncing with <span style='color: rgb(230, 53, 53)'>%2</span>.")
                .arg(Util.escapeHtml(busy.name || "")).arg(Util.escapeHtml(busy.owner || ""))
        }
    }
    ITEM_Notification_OnAction {
        readonly property bool noArea: !tarvo.selectedArea || tarvo.selectedArea.index < 0
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.top
        anchors.bottomMargin: root.noticeMargin
        enabled: mouse.containsMouse && root.state === "disabled" && (!tarvo.connected || noArea)
        title: !tarvo.connected ? qsTr("L-Disconnected from bridge") : qsTr("L-No entertainment area")
        description: !tarvo.connected ? qsTr("L-Please reconnect to a bridge") : qsTr("L-Please select an entertainment area")
    }
}
