import QtQuick
import "../Fonts"
import "../Effects"

// Modal wait overlay with a text and a busy indicator; only its owner closes it.
Item {
    id: root
    property string desc: "Please wait..."
    property Item blurSource: null

    width: 1218
    height: 680
    state: "Closed"
    visible: state === "Open"
    onStateChanged: {
        if (state === "Open") {
            blur.refresh()
            openAnimation.restart()
        }
    }

    MouseArea { anchors.fill: parent; hoverEnabled: true }
    ITEM_BlurredSnapshot { id: blur; anchors.fill: parent; blurSource: root.blurSource; active: root.visible }
    Rectangle { anchors.fill: parent; color: "#ffffff"; opacity: 0.02 }
    Item {
        id: cardHolder
        property real offset: 0
        anchors.centerIn: parent
        width: card.width
        height: card.height
        transform: Translate { y: cardHolder.offset }
        ZVDropShadowGB { anchors.fill: card; source: card; verticalOffset: 7; radius: 20; color: "#80000000" }
        Rectangle {
            id: card
            width: 352
            height: text.height + 101
            radius: 8
            color: "#101010"
            Text {
                id: text
                x: 20
                y: 19
                width: card.width - 40
                text: root.desc
                textFormat: Text.RichText
                wrapMode: Text.WordWrap
                color: "#ffffff"
                font.family: Fonts.fontRegular.zvname
                font.pixelSize: 16
            }
            ITEM_LoaderIcon { anchors.horizontalCenter: parent.horizontalCenter; anchors.top: text.bottom; anchors.topMargin: 30 }
        }
    }
    ParallelAnimation {
        id: openAnimation
        NumberAnimation { target: cardHolder; property: "opacity"; from: 0; to: 1; duration: 325; easing.type: Easing.InOutExpo }
        NumberAnimation { target: cardHolder; property: "offset"; from: 50; to: 0; duration: 325; easing.type: Easing.InOutBack }
    }
}
