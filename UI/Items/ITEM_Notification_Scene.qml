import QtQuick
import "../Fonts"
import "../Effects"

// Notice over a scene that cannot be chosen: why, in red.
Item {
    id: root
    property bool warning: false
    property string title: "[ Title ]"
    property string description: "[ Description ]"
    width: 288
    height: card.height + 8

    ITEM_NoticePanel {
        anchors.fill: parent
        shown: root.enabled
        ZVDropShadowGB { anchors.fill: card; source: card; verticalOffset: 7; radius: 12; color: "#80000000" }
        Rectangle {
            id: card
            anchors.horizontalCenter: parent.horizontalCenter
            width: 228
            height: titleText.height + text.height + 43
            radius: 8
            color: "#ffffff"
            Image { x: 12; y: 12; width: 24; height: 24; source: "../Images/DailyUI/ICO_warning.png" }
            Text {
                id: titleText
                x: 44
                y: 14
                width: 172
                wrapMode: Text.WordWrap
                text: root.title
                color: "#000000"
                font.family: Fonts.fontBold.zvname
                font.weight: Font.Bold
                font.pixelSize: 12
            }
            Text {
                id: text
                x: 44
                anchors.top: titleText.bottom
                anchors.topMargin: 4
                width: 172
                wrapMode: Text.WordWrap
                textFormat: Text.PlainText
                text: root.description
                color: "#e63535"
                font.family: Fonts.fontRegular.zvname
                font.pixelSize: 12
            }
        }
        Image {
            anchors.top: card.bottom
            anchors.horizontalCenter: card.horizontalCenter
            width: 7
            height: 8
            source: "../Images/DailyUI/IMG_tip.png"
        }
    }
}
