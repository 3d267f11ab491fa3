import QtQuick
import "../Fonts"
import "../Util/Util.js" as Util

// One message of the history: title, rich description and date; the close button removes it.
Item {
    id: root
    property string msgId: "0"
    property string title: "Title"
    property string description: "Description"
    property string date: "Date"

    width: 584
    height: titleText.height + descriptionText.height + 36

    HoverHandler { id: hover }
    Rectangle { anchors.fill: parent; radius: 6; color: "#ffffff"; opacity: 0.08 }
    Text {
        id: titleText
        x: 20
        y: 12
        width: 243
        wrapMode: Text.WordWrap
        text: root.title
        textFormat: Text.PlainText
        color: "#ffffff"
        font.family: Fonts.fontBold.zvname
        font.weight: Font.Bold
        font.pixelSize: 12
    }
    Text {
        id: descriptionText
        x: 20
        anchors.top: titleText.bottom
        anchors.topMargin: 8
        width: 544
        wrapMode: Text.WordWrap
        textFormat: Text.RichText
        text: Util.styleLinks(root.description)
        color: "#ffffff"
        opacity: 0.7
        font.family: Fonts.fontRegular.zvname
        font.pixelSize: 12
        onLinkActivated: link => Util.openMessageLink(tarvo, link)
        HoverHandler { cursorShape: descriptionText.hoveredLink !== "" ? Qt.PointingHandCursor : Qt.ArrowCursor }
    }
    Text {
        anchors.right: parent.right
        anchors.rightMargin: 20
        y: 12
        visible: !hover.hovered
        text: root.date
        textFormat: Text.PlainText
        color: "#ffffff"
        opacity: 0.35
        font.family: Fonts.fontRegular.zvname
        font.pixelSize: 11
    }
    ITEM_ButtonClose {
        anchors.right: parent.right
        anchors.rightMargin: 16
        y: 10
        visible: hover.hovered
        onClicked: usrmsg.onClearMessage(root.msgId)
    }
}
