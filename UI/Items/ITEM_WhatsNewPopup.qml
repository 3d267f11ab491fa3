import QtQuick
import "../Fonts"
import "../Effects"
import "../Util/Util.js" as Util

// The what's-new card over the main menu; its links may jump inside the program (app://a.b).
Item {
    id: root
    property Item blurSource: null

    width: 352
    height: 536
    state: "Closed"
    states: [
        State { name: "Opened"; PropertyChanges { target: root; visible: true; opacity: 1 } PropertyChanges { target: cardHolder; offset: 0 } },
        State { name: "Closed"; PropertyChanges { target: root; visible: false; opacity: 0 } PropertyChanges { target: cardHolder; offset: 50 } }
    ]
    transitions: [
        Transition {
            to: "Opened"
            SequentialAnimation {
                PropertyAction { target: root; property: "visible"; value: true }
                ScriptAction { script: blur.refresh() }
                ParallelAnimation {
                    NumberAnimation { target: root; property: "opacity"; duration: 325; easing.type: Easing.InOutExpo }
                    NumberAnimation { target: cardHolder; property: "offset"; duration: 325; easing.type: Easing.InOutBack }
                }
            }
        },
        Transition {
            to: "Closed"
            SequentialAnimation {
                ParallelAnimation {
                    NumberAnimation { target: root; property: "opacity"; duration: 325; easing.type: Easing.InOutExpo }
                    NumberAnimation { target: cardHolder; property: "offset"; duration: 325; easing.type: Easing.InOutBack }
                }
                PropertyAction { target: root; property: "visible"; value: false }
            }
        }
    ]

    // Follows a link of the text. Returns whether the popup closes.
    function handleLink(link) {
        if (String(link).startsWith("app://")) {
            const jump = Util.parseAppLink(link)
            if (!jump)
                return false
            if (jump.settings) {
                tarvo.openSettings = true
                tarvo.settingsScreen = jump.value
            } else {
                tarvo.openSettings = false
                tarvo.appMode = jump.value
            }
        } else {
            Util.openLink(tarvo, link)
        }
        tarvo.showWhatsNew = false
        root.state = "Closed"
        return true
    }

    ITEM_BlurredSnapshot { id: blur; anchors.fill: parent; blurSource: root.blurSource; active: root.visible }
    MouseArea { anchors.fill: parent; onClicked: { tarvo.showWhatsNew = false; root.state = "Closed" } }
    Item {
        id: cardHolder
        property real offset: 50
        anchors.centerIn: parent
        width: 352
        height: 230
        transform: Translate { y: cardHolder.offset }
        ZVDropShadowGB { anchors.fill: card; source: card; verticalOffset: 7; radius: 20; color: "#80000000" }
        Rectangle {
            id: card
            anchors.fill: parent
            radius: 8
            color: "#1f1f1f"
            MouseArea { anchors.fill: parent }  // clicks on the card do nothing
            Text {
                anchors.horizontalCenter: parent.horizontalCenter
                y: 30
                text: qsTr("L-What's new")
                color: "#ffffff"
                font.family: Fonts.fontBold.zvname
                font.weight: Font.Bold
                font.pixelSize: 24
                lineHeightMode: Text.FixedHeight
                lineHeight: 29
            }
            Flickable {
                x: 15
                y: 70
                width: parent.width - 30
                height: 156 - 30
                contentHeight: whatsNew.height
                clip: true
                boundsBehavior: Flickable.StopAtBounds
                Text {
                    id: whatsNew
                    width: parent.width
                    wrapMode: Text.WordWrap
                    textFormat: Text.RichText
                    text: Util.styleLinks(tarvo.whatsNewText)
                    color: "#ffffff"
                    font.family: Fonts.fontRegular.zvname
                    font.pixelSize: 12
                    lineHeightMode: Text.FixedHeight
                    lineHeight: 16
                    onLinkActivated: link => root.handleLink(link)
                    HoverHandler { cursorShape: whatsNew.hoveredLink !== "" ? Qt.PointingHandCursor : Qt.ArrowCursor }
                }
            }
            ITEM_ButtonClose {
                x: 8
                y: 8
                width: 24
                height: 24
                onClicked: { tarvo.showWhatsNew = false; root.state = "Closed" }
            }
        }
    }
}
