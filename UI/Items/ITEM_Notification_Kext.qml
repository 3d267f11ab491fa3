import QtQuick
import "../Fonts"
import "../Effects"

// Notice of a failed audio input: a retry first, then (when the retry worked) a restart.
Item {
    id: root
    property bool hovered: hoverArea.hovered
    property bool pointerOnTop: false
    property real pointerOffset: 35
    property real hoverWidthFactor: 1
    property real hoverHeightFactor: 1
    property bool retried: false

    width: 360
    height: card.height + 8

    HoverHandler { id: hoverArea; enabled: panel.visible }
    Item {
        // The hover area reaches past the card so the pointer can travel to the button.
        width: Math.max(card.width * root.hoverWidthFactor, card.width)
        height: Math.max(card.height * root.hoverHeightFactor, card.height + 40)
        anchors.centerIn: parent
        HoverHandler { id: outerHover; enabled: panel.visible; onHoveredChanged: root.hovered = hovered || hoverArea.hovered }
    }

    ITEM_NoticePanel {
        id: panel
        anchors.fill: parent
        shown: root.enabled
        ZVDropShadowGB { anchors.fill: card; source: card; verticalOffset: 7; radius: 12; color: "#80000000" }
        Rectangle {
            id: card
            y: root.pointerOnTop ? 8 : 0
            width: 360
            height: text.height + 70
            radius: 8
            color: "#ffffff"
            Image { x: 12; y: 12; width: 24; height: 24; source: "../Images/DailyUI/ICO_warning.png" }
            Text {
                id: text
                x: 44
                y: 12
                width: 304
                text: root.retried
                      ? qsTr("L-<font face='%1'>Audio input disabled</font><br></br>Please restart Corvane to reactivate audio.").arg(Fonts.fontBold.zvname)
                      : qsTr("L-<font face='%1'>Audio input disabled</font><br></br>There was something wrong with the audio initialization. Please click the retry button to try again.<br></br><i>You must restart Corvane afterwards.</i>").arg(Fonts.fontBold.zvname)
                textFormat: Text.RichText
                wrapMode: Text.WordWrap
                color: "#000000"
                font.family: Fonts.fontRegular.zvname
                font.pixelSize: 12
                lineHeightMode: Text.FixedHeight
                lineHeight: 16
            }
            BorderImage {
                id: button
                anchors.top: text.bottom
                anchors.topMargin: 12
                x: 44
                width: buttonLabel.implicitWidth + 40
                height: 28
                border { left: 14; right: 14; top: 14; bottom: 14 }
                source: "../Images/DailyUI/BTN_settings.png"
                opacity: enabled ? (buttonMouse.containsMouse ? 0.8 : 1) : 0.5
                scale: buttonMouse.containsMouse ? 1.05 : 1
                Rectangle { anchors.fill: parent; radius: height / 2; color: "#1a1a1a"; z: -1 }
                Text {
                    id: buttonLabel
                    anchors.centerIn: parent
                    text: root.retried ? qsTr("L-Exit now") : qsTr("L-Retry")
                    color: "#ffffff"
                    font.family: Fonts.fontBold.zvname
                    font.weight: Font.Bold
                    font.pixelSize: 12
                }
                MouseArea {
                    id: buttonMouse
                    anchors.fill: parent
                    hoverEnabled: true
                    cursorShape: Qt.PointingHandCursor
                    onClicked: {
                        if (root.retried)
                            tarvo.restart()
                        else
                            root.retried = tarvo.loadAudioCaptureDriver()
                    }
                }
            }
        }
        Image {
            y: root.pointerOnTop ? 0 : card.height
            x: card.width / 2 + root.pointerOffset - width / 2
            rotation: root.pointerOnTop ? 180 : 0
            width: 7
            height: 8
            source: "../Images/DailyUI/IMG_tip.png"
        }
    }
}
