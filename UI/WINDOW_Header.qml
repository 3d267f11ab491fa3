import QtQuick

// The title strip of the frameless window: window dragging and the three window buttons.
Item {
    id: root
    property bool maximizeEnabled: false
    property bool fullscreenEnabled: false
    property bool active: true
    property var parentWindow: null
    signal startMove()
    signal toggleMaximize()
    signal toggleFullscreen()
    signal minimize()
    signal close()

    width: 472
    height: 30

    MouseArea {
        id: dragArea
        property bool moveStarted: false
        anchors.fill: parent
        onPressed: moveStarted = false
        onPositionChanged: {
            if (pressed && !moveStarted) {
                moveStarted = true
                root.startMove()
            }
        }
        onDoubleClicked: if (root.maximizeEnabled) root.toggleMaximize()
    }

    Row {
        id: buttons
        x: 12
        anchors.verticalCenter: parent.verticalCenter
        spacing: 8
        readonly property bool showSymbols: root.active && buttonsHover.hovered

        HoverHandler { id: buttonsHover }

        Repeater {
            model: [
                { colour: "#fa6058", symbol: "Images/UI_BTN_MAC_Close.png", action: "close" },
                { colour: "#fcbd2e", symbol: "Images/UI_BTN_MAC_Minimise.png", action: "minimize" },
                { colour: "#30ca41", symbol: "Images/UI_BTN_MAC_FullScreen.png", action: "fullscreen" }
            ]
            Rectangle {
                id: entry
                required property var modelData
                readonly property bool usable: entry.modelData.action !== "fullscreen" || root.fullscreenEnabled
                width: 12
                height: 12
                radius: 6
                color: root.active && entry.usable ? entry.modelData.colour : "#505050"
                Image {
                    anchors.fill: parent
                    source: entry.modelData.symbol
                    visible: buttons.showSymbols && parent.usable
                }
                MouseArea {
                    anchors.fill: parent
                    onClicked: {
                        if (entry.modelData.action === "close")
                            root.close()
                        else if (entry.modelData.action === "minimize")
                            root.minimize()
                        else if (root.fullscreenEnabled)
                            root.toggleFullscreen()
                    }
                }
            }
        }
    }
}
