import QtQuick
import "../Fonts"
import "../Effects"
import "../Util/Util.js" as Util

// The shared question: a text with OK and (unless `cancelText` is empty) Cancel over a blurred
// picture of what it covers. Users fill the texts, open it and listen for one answer.
Item {
    id: root
    property string desc: "Description"
    property string okText: "Ok"
    property string cancelText: "Cancel"
    property Item blurSource: null
    property bool warning: false
    property Item defaultBlurSource: null
    signal ok()
    signal cancel()

    // Brings back the blur source the shell gave after a screen pointed it elsewhere.
    function restoreBlurSource() {
        blurSource = Qt.binding(() => root.defaultBlurSource)
    }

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
    Component.onCompleted: restoreBlurSource()

    MouseArea { anchors.fill: parent; hoverEnabled: true }  // modal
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
            width: root.width > root.height ? 450 : 352
            height: text.height + 101
            radius: 8
            color: "#101010"
            Image {
                x: 16
                y: 23
                width: 24
                height: 24
                source: root.warning ? "../Images/DailyUI/ICO_warning.png" : "../Images/DailyUI/ICO_info.png"
            }
            Text {
                id: text
                x: 56
                y: 23
                width: card.width - 56 - 20
                text: Util.styleLinks(root.desc)
                textFormat: Text.RichText
                wrapMode: Text.WordWrap
                color: "#ffffff"
                font.family: Fonts.fontRegular.zvname
                font.pixelSize: 16
                lineHeightMode: Text.FixedHeight
                lineHeight: 22
                onLinkActivated: link => Util.openLink(tarvo, link)
                HoverHandler { cursorShape: text.hoveredLink !== "" ? Qt.PointingHandCursor : Qt.ArrowCursor }
            }
            Row {
                anchors.bottom: parent.bottom
                anchors.bottomMargin: 20
                anchors.horizontalCenter: parent.horizontalCenter
                spacing: 10
                ITEM_PopupButton {
                    objectName: "cancelButton"
                    visible: root.cancelText !== ""
                    text: root.cancelText
                    bgColor: "#282828"
                    textColor: "#ffffff"
                    onClicked: { root.state = "Closed"; root.cancel() }
                }
                ITEM_PopupButton {
                    objectName: "okButton"
                    text: root.okText
                    bgColor: "#ffffff"
                    textColor: "#101010"
                    onClicked: { root.state = "Closed"; root.ok() }
                }
            }
        }
    }
    ParallelAnimation {
        id: openAnimation
        NumberAnimation { target: cardHolder; property: "opacity"; from: 0; to: 1; duration: 325; easing.type: Easing.InOutExpo }
        NumberAnimation { target: cardHolder; property: "offset"; from: 50; to: 0; duration: 325; easing.type: Easing.InOutBack }
    }
}
