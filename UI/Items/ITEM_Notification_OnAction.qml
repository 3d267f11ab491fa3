import QtQuick
import "../Fonts"
import "../Effects"

// Notice over the sync button when sync cannot start: bold title, red explanation.
Item {
    id: root
    property string title: "[ Title ]"
    property string description: "[ Description ]"
    property bool warning: false
    // Where the tip under the card points, in the notice's own coordinates.
    property real tipX: width / 2
    width: card.width
    height: card.height + 8

    ITEM_NoticePanel {
        anchors.fill: parent
        shown: root.enabled
        ZVDropShadowGB { anchors.fill: card; source: card; verticalOffset: 7; radius: 12; color: "#80000000" }
        Rectangle {
            id: card
            width: Math.max(titleText.implicitWidth, text.width) + 60
            height: 61 + (text.lineCount - 1) * 14 - 6
            radius: 8
            color: "#ffffff"
            Image { x: 12; y: 12; width: 24; height: 24; source: "../Images/DailyUI/ICO_error.png" }
            Text {
                id: titleText
                x: 48
                y: 12
                text: root.title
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
                width: Math.min(implicitWidth, 300)
                text: root.description
                wrapMode: Text.WordWrap
                color: "#e63535"
                font.family: Fonts.fontRegular.zvname
                font.pixelSize: 12
                lineHeightMode: Text.FixedHeight
                lineHeight: 14
            }
        }
        Image {
            anchors.top: card.bottom
            x: Math.max(card.radius, Math.min(card.width - card.radius - width, root.tipX - width / 2))
            width: 7
            height: 8
            source: "../Images/DailyUI/IMG_tip.png"
        }
    }
}
