import QtQuick
import "../Fonts"
import "../Effects"

// The general notice: title, description and an optional close button on a white card with a
// pointer under it. Texts are taken over when the notice appears. `trigger` hides the notice and
// shows it again `transitionTime` ms after it has finished hiding.
Item {
    id: root
    property string title: "Title"
    property string description: "Description"
    property bool showPointer: true
    property bool showCloseButton: false
    property bool trigger: false
    property int transitionTime: 0
    signal linkActivated(string aLink)
    signal closed()

    function cancelPendingTransition() {
        retrigger.stop()
    }

    // What the card shows, copied when the In animation starts.
    property string shownTitle: ""
    property string shownDescription: ""
    property bool shownPointer: true
    property bool retriggering: false

    width: card.width
    height: card.height + 12

    onTriggerChanged: {
        if (!trigger)
            return
        if (panel.state === "In") {
            retriggering = true
        } else {
            retrigger.start()
        }
    }
    Timer {
        id: retrigger
        interval: Math.max(0, root.transitionTime)
        onTriggered: {
            root.retriggering = false
            root.trigger = false
        }
    }

    ITEM_NoticePanel {
        id: panel
        objectName: "noticePanel"
        anchors.fill: parent
        shown: root.enabled && !root.retriggering && !retrigger.running
        onInStarted: {
            root.shownTitle = root.title
            root.shownDescription = root.description
            root.shownPointer = root.showPointer
        }
        onOutFinished: if (root.retriggering) retrigger.start()

        ZVDropShadowGB {
            anchors.fill: card
            source: card
            verticalOffset: 7
            radius: 12
            color: "#80000000"
        }
        Rectangle {
            id: card
            width: text.width + 65
            height: 61 + (text.lineCount - 1) * 12 - 6
            radius: 8
            color: "#ffffff"
            Image { x: 12; y: 12; width: 24; height: 24; source: "../Images/DailyUI/ICO_info.png" }
            Text {
                id: titleText
                x: 48
                y: 12
                text: root.shownTitle
                color: "#000000"
                font.family: Fonts.fontBold.zvname
                font.weight: Font.Bold
                font.pixelSize: 14
            }
            Text {
                id: text
                x: 48
                anchors.top: titleText.bottom
                anchors.topMargin: 2
                width: Math.min(implicitWidth, 400)
                text: root.shownDescription
                textFormat: Text.StyledText
                wrapMode: Text.WordWrap
                color: "#4a90e2"
                font.family: Fonts.fontRegular.zvname
                font.pixelSize: 12
                lineHeightMode: Text.FixedHeight
                lineHeight: 12
                onLinkActivated: link => root.linkActivated(link)
                HoverHandler { cursorShape: text.hoveredLink !== "" ? Qt.PointingHandCursor : Qt.ArrowCursor }
            }
        }
        Image {
            visible: root.shownPointer
            anchors.top: card.bottom
            anchors.horizontalCenter: card.horizontalCenter
            width: 7
            height: 8
            source: "../Images/DailyUI/IMG_tip.png"
        }
        Rectangle {
            id: closeButton
            visible: root.showCloseButton
            width: 24
            height: 24
            radius: 12
            color: "#337fbf"
            x: card.width - 12
            y: -12
            scale: closeMouse.containsMouse ? 1.05 : 1
            Behavior on scale { NumberAnimation { duration: 60 } }
            Image { anchors.centerIn: parent; width: 10; height: 10; source: "../Images/DailyUI/ICO_close.png" }
            MouseArea {
                id: closeMouse
                anchors.fill: parent
                hoverEnabled: true
                cursorShape: Qt.PointingHandCursor
                onClicked: root.closed()
            }
        }
    }
}
