import QtQuick
import "../Fonts"
import "../Effects"
import "../Util/Util.js" as Util

// The dark notice of the message manager's current error or warning, with a close button that
// clears the message.
Item {
    id: root
    property string message: ""
    property string iconSource: "../Images/DailyUI/ICO_error.png"
    property int textFormat: Text.RichText
    property bool openLinks: true
    signal dismissed()
    readonly property bool showing: root.enabled && root.message !== ""
    // The card grows upwards from the item's bottom with its text.
    readonly property real cardHeight: card.height

    width: 400
    height: 100

    ITEM_NoticePanel {
        anchors.fill: parent
        shown: root.showing

        ZVDropShadowGB {
            anchors.fill: card
            source: card
            verticalOffset: 7
            radius: 12
            color: "#80000000"
        }
        Rectangle {
            id: card
            anchors.horizontalCenter: parent.horizontalCenter
            anchors.bottom: parent.bottom
            width: 352
            height: text.height + 30
            radius: 8
            color: "#303030"
            Image {
                x: 16
                y: text.lineCount > 1 ? 23 : 12
                width: 24
                height: 24
                source: root.iconSource
            }
            Text {
                id: text
                x: 56
                y: 15
                width: card.width - 56 - 16 - 12
                text: root.textFormat === Text.PlainText ? root.message : Util.styleLinks(root.message)
                textFormat: root.textFormat
                wrapMode: Text.WordWrap
                color: "#ffffff"
                font.family: Fonts.fontRegular.zvname
                font.pixelSize: 16
                lineHeightMode: Text.FixedHeight
                lineHeight: 20
                onLinkActivated: link => { if (root.openLinks) Util.openMessageLink(tarvo, link) }
                HoverHandler { cursorShape: root.openLinks && text.hoveredLink !== "" ? Qt.PointingHandCursor : Qt.ArrowCursor }
            }
            ITEM_ButtonClose {
                x: card.width - width - 6
                y: 6
                width: 18
                height: 18
                onClicked: root.dismissed()
            }
        }
    }
}
