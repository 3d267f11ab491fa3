import QtQuick
import "Items"
import "Effects"

// The add-game panel over a blurred picture of the window.
Item {
    id: root
    property Item blurSource: null

    width: 1218
    height: 720
    state: "Closed"
    visible: state === "Open"
    onStateChanged: if (state === "Open") { blur.refresh(); openAnimation.restart() }

    ITEM_BlurredSnapshot { id: blur; anchors.fill: parent; blurSource: root.blurSource; active: root.visible }
    MouseArea { anchors.fill: parent; onClicked: root.state = "Closed" }
    Item {
        id: holder
        property real offset: 0
        anchors.centerIn: parent
        width: panel.width
        height: panel.height
        transform: Translate { y: holder.offset }
        ITEM_AddGame {
            id: panel
            objectName: "addGamePanel"
            MouseArea { anchors.fill: parent; z: -1 }
            onGameAdded: root.state = "Closed"
        }
        ITEM_ButtonClose {
            anchors.right: parent.right
            anchors.rightMargin: 8
            y: 8
            width: 24
            height: 24
            onClicked: root.state = "Closed"
        }
    }
    ParallelAnimation {
        id: openAnimation
        NumberAnimation { target: holder; property: "opacity"; from: 0; to: 1; duration: 325; easing.type: Easing.InOutExpo }
        NumberAnimation { target: holder; property: "offset"; from: 50; to: 0; duration: 325; easing.type: Easing.InOutBack }
    }
}
