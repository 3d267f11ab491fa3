import QtQuick
import "../Fonts"
import "../Effects"

// Notice above the sync button and the area tiles while another application syncs the area.
Item {
    id: root
    property string description: "[ Description ]"
    enabled: false
    width: 225
    height: card.height + 8

    ITEM_NoticePanel {
        anchors.fill: parent
        shown: root.enabled
        ZVDropShadowGB { anchors.fill: card; source: card; verticalOffset: 7; radius: 12; color: "#80000000" }
        Rectangle {
            id: card
            width: 225
            height: text.height + (text.lineCount > 1 ? 30 : 40)
            radius: 8
            color: "#ffffff"
            Image { x: 10; y: 10; width: 24; height: 24; source: "../Images/DailyUI/ICO_warning.png" }
            Text {
                id: text
                x: 44
                anchors.verticalCenter: parent.verticalCenter
                width: 162
                text: root.description
                textFormat: Text.RichText
                wrapMode: Text.WordWrap
                color: "#000000"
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
