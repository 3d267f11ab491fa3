import QtQuick
import "../Fonts"

// A bridge scene card: a swatch or icon, its name, play/stop for dynamic scenes, edit and delete
// buttons, and dragging to reorder. The create-scene card holds the add button instead.
Item {
    id: root
    property string label
    property bool current: false
    readonly property bool customHovered: cardMouse.containsMouse
    readonly property string customState: state
    property bool allowEditing: true
    property string iconSrc: ""
    property color leftGradientColor: "#ff0000"
    property color middleGradientColor: "#00ff00"
    property color rightGradientColor: "#0000ff"
    property bool createNew: false
    property bool dynamic: false
    property bool hideOptionButtons: false
    property bool allowDrag: true
    property int index: -1
    property Item dragParent: null
    property real maxDragX: 0
    property real maxDragY: 0
    property int fullWidth: 86
    property int fullHeight: 86
    property int cardWidth: 72
    property int cardHeight: 72
    readonly property bool allBlack: Qt.colorEqual(leftGradientColor, "#000000") && Qt.colorEqual(middleGradientColor, "#000000")
                                     && Qt.colorEqual(rightGradientColor, "#000000")
    readonly property bool dragging: dragHandler.active
    property bool playing: false
    signal selected()
    signal edit()
    signal play()
    signal stop()
    signal remove()
    signal dragStart()
    signal dragStop()

    width: fullWidth
    height: fullHeight

    readonly property bool checked: current && enabled
    state: checked && !createNew ? "CurrentScene" : (!enabled ? (cardMouse.containsMouse ? "Hover2" : "Disabled") : (cardMouse.containsMouse ? "Hover" : ""))

    onCurrentChanged: if (!current) playing = false
    Connections {
        target: tarvo.selectedArea
        ignoreUnknownSignals: true
        function onDynamicEnabledChanged() { if (root.current && !tarvo.selectedArea.dynamicEnabled) root.playing = false }
    }

    Item {
        id: card
        objectName: "sceneCard"
        width: root.cardWidth
        height: root.cardHeight
        anchors.centerIn: dragHandler.active ? undefined : parent
        Drag.active: dragHandler.active
        Drag.source: root
        Drag.hotSpot.x: width / 2
        Drag.hotSpot.y: height / 2
        onXChanged: if (dragHandler.active) root.reportDragPosition()
        onYChanged: if (dragHandler.active) root.reportDragPosition()

        Rectangle {
            anchors.fill: parent
            radius: 12
            color: "#ffffff"
            opacity: root.state === "Hover" ? 0.15 : (root.state === "Hover2" ? 0.05 : 0.1)
            Behavior on opacity { NumberAnimation { duration: 150 } }
        }
        Canvas {
            id: glow
            anchors.fill: parent
            opacity: root.state === "CurrentScene" && !root.allBlack ? 1 : 0
            Behavior on opacity { NumberAnimation { duration: 150 } }
            property var colours: [root.leftGradientColor, root.middleGradientColor, root.rightGradientColor]
            onColoursChanged: requestPaint()
            onPaint: {
                const ctx = getContext("2d")
                ctx.reset()
                ctx.beginPath()
                ctx.roundedRect(0, 0, width, height, 12, 12)
                ctx.clip()
                const main = ctx.createRadialGradient(width / 2, height / 2, 0, width / 2, height / 2, width)
                const c = root.leftGradientColor
                main.addColorStop(0, Qt.rgba(c.r, c.g, c.b, 1))
                main.addColorStop(0.2, Qt.rgba(c.r, c.g, c.b, 0.5))
                main.addColorStop(0.3, Qt.rgba(c.r, c.g, c.b, 0.35))
                main.addColorStop(0.5, Qt.rgba(c.r, c.g, c.b, 0.1))
                main.addColorStop(1, Qt.rgba(c.r, c.g, c.b, 0))
                ctx.fillStyle = main
                ctx.fillRect(0, 0, width, height)
                const spots = [[root.leftGradientColor, 0.2, 0.2], [root.middleGradientColor, 0.8, 0.3], [root.rightGradientColor, 0.5, 0.85]]
                for (const [colour, fx, fy] of spots) {
                    const g = ctx.createRadialGradient(width * fx, height * fy, 0, width * fx, height * fy, width * 0.6)
                    g.addColorStop(0, Qt.rgba(colour.r, colour.g, colour.b, 0.7))
                    g.addColorStop(0.3, Qt.rgba(colour.r, colour.g, colour.b, 0))
                    ctx.fillStyle = g
                    ctx.fillRect(0, 0, width, height)
                }
            }
        }
        Item {
            id: iconArea
            width: 48
            height: 48
            anchors.horizontalCenter: parent.horizontalCenter
            y: root.label !== "" ? 13 : (parent.height - height) / 2
            visible: !root.createNew
            Rectangle {
                anchors.fill: parent
                radius: width / 2
                color: "#ffffff"
                opacity: playMouse.containsMouse ? 0.30 : 0.15
                visible: root.iconSrc !== ""
            }
            Image {
                id: iconImage
                anchors.fill: parent
                visible: root.iconSrc !== ""
                source: root.iconSrc
                opacity: root.state === "CurrentScene" && root.dynamic ? 0 : 1
                Behavior on opacity { SequentialAnimation { PauseAnimation { duration: 750 } NumberAnimation { duration: 175; easing.type: Easing.OutQuart } } }
            }
            Canvas {
                id: swatch
                anchors.fill: parent
                visible: root.iconSrc === ""
                rotation: -45
                property var colours: [root.leftGradientColor, root.middleGradientColor, root.rightGradientColor]
                onColoursChanged: requestPaint()
                opacity: iconImage.opacity
                onPaint: {
                    const ctx = getContext("2d")
                    ctx.reset()
                    const g = ctx.createLinearGradient(0, 0, width, 0)
                    g.addColorStop(0, root.leftGradientColor)
                    g.addColorStop(0.5, root.middleGradientColor)
                    g.addColorStop(1, root.rightGradientColor)
                    ctx.fillStyle = g
                    ctx.beginPath()
                    ctx.ellipse(0, 0, width, height)
                    ctx.fill()
                }
            }
            Image {
                objectName: "playButton"
                anchors.centerIn: parent
                width: 18
                height: 18
                visible: !root.createNew && iconImage.opacity < 0.2
                source: root.playing ? "../Images/DailyUI/IMG_stop.png" : "../Images/DailyUI/IMG_play.png"
            }
            MouseArea {
                id: playMouse
                anchors.fill: parent
                hoverEnabled: true
                enabled: !root.dragging && root.checked && root.current && iconImage.opacity < 0.2
                onClicked: playAnimation.restart()
            }
            SequentialAnimation {
                id: playAnimation
                NumberAnimation { target: iconArea; property: "scale"; to: 0.9; duration: 100 }
                NumberAnimation { target: iconArea; property: "scale"; to: 1; duration: 100 }
                NumberAnimation { target: iconArea; property: "opacity"; to: 0; duration: 200; easing.type: Easing.InOutCubic }
                ScriptAction { script: root.togglePlaying() }
                NumberAnimation { target: iconArea; property: "opacity"; to: 1; duration: 200; easing.type: Easing.InOutCubic }
            }
        }
        ITEM_ButtonAddScene {
            id: addButton
            visible: root.createNew
            width: 40
            height: 40
            anchors.horizontalCenter: parent.horizontalCenter
            y: 13
            onClicked: clickAnimation.restart()
        }
        Text {
            visible: root.label !== ""
            anchors.horizontalCenter: parent.horizontalCenter
            anchors.top: iconArea.bottom
            anchors.topMargin: 10
            width: root.state === "CurrentScene" ? 80 : parent.width - 10
            height: dynamicCaption.opacity > 0 ? 14 : 28
            horizontalAlignment: Text.AlignHCenter
            text: root.label
            wrapMode: Text.WordWrap
            maximumLineCount: 2
            elide: Text.ElideRight
            color: "#ffffff"
            opacity: root.state === "CurrentScene" ? 1 : 0.5
            font.family: Fonts.fontBold.zvname
            font.weight: Font.Bold
            font.pixelSize: 12
            lineHeightMode: Text.FixedHeight
            lineHeight: 14
        }
        Text {
            id: dynamicCaption
            anchors.horizontalCenter: parent.horizontalCenter
            anchors.bottom: parent.bottom
            anchors.bottomMargin: 15
            text: qsTr("L-Dynamic")
            color: "#ffffff"
            opacity: root.dynamic && root.playing ? 0.5 : 0
            Behavior on opacity { NumberAnimation { duration: 200; easing.type: Easing.InOutCubic } }
            font.family: Fonts.fontBold.name
            font.pixelSize: 10
        }
        // Hover and the cursor only: the card's drag handler would take the press from a mouse
        // area, so the click is the tap handler's.
        MouseArea {
            id: cardMouse
            anchors.fill: parent
            z: -1
            hoverEnabled: true
            acceptedButtons: Qt.NoButton
            enabled: !root.dragging
            cursorShape: Qt.PointingHandCursor
        }
        TapHandler {
            objectName: "cardTap"
            enabled: !root.dragging
            onTapped: {
                if (!root.enabled)
                    return
                if (root.createNew)
                    addButton.click()
                else
                    root.selected()
            }
        }
        DragHandler {
            id: dragHandler
            objectName: "dragHandler"
            enabled: !root.createNew && root.allowDrag
            cursorShape: Qt.DragMoveCursor
            grabPermissions: PointerHandler.CanTakeOverFromAnything | PointerHandler.ApprovesTakeOverByAnything
            // The card stays in its cell (above the others while dragged); its travel is the
            // drag parent's area, in the cell's coordinates.
            xAxis.minimum: -root.offsetInDragParent().x
            xAxis.maximum: root.maxDragX - root.offsetInDragParent().x
            yAxis.minimum: -root.offsetInDragParent().y
            yAxis.maximum: root.maxDragY - root.offsetInDragParent().y
            onActiveChanged: active ? root.dragStart() : root.dragStop()
        }

        Column {
            objectName: "optionButtons"
            visible: !root.hideOptionButtons && !root.createNew && (cardMouse.containsMouse || playMouse.containsMouse || deleteMouse.containsMouse || editMouse.containsMouse)
            x: parent.width - 15
            y: -5
            spacing: 5
            Rectangle {
                width: 20
                height: 20
                radius: 10
                color: "#ffffff"
                scale: deleteMouse.pressed ? 0.95 : 1
                Behavior on scale { NumberAnimation { duration: 60 } }
                Image { anchors.centerIn: parent; width: 12; height: 12; source: "../Images/DailyUI/IMG_delete.png" }
                MouseArea { id: deleteMouse; objectName: "deleteButton"; anchors.fill: parent; hoverEnabled: true; onClicked: root.remove() }
            }
            Rectangle {
                width: 20
                height: 20
                radius: 10
                color: root.allowEditing ? "#ffffff" : "#aaaaaa"
                scale: editMouse.pressed ? 0.95 : 1
                Behavior on scale { NumberAnimation { duration: 60 } }
                Image { anchors.centerIn: parent; width: 12; height: 12; opacity: root.allowEditing ? 1 : 0.5; source: "../Images/DailyUI/IMG_edit.png" }
                MouseArea {
                    id: editMouse
                    objectName: "editButton"
                    anchors.fill: parent
                    hoverEnabled: true
                    enabled: root.allowEditing
                    onClicked: { root.selected(); root.edit() }
                }
            }
        }
    }
    // The dragged card's top and centre in the drag parent's coordinates.
    signal dragMoved(real y, real centreX, real centreY)
    function reportDragPosition() {
        const offset = offsetInDragParent()
        root.dragMoved(card.y + offset.y, card.x + offset.x + card.width / 2, card.y + offset.y + card.height / 2)
    }

    function offsetInDragParent() {
        return root.dragParent ? root.mapToItem(root.dragParent, 0, 0) : Qt.point(0, 0)
    }
    z: dragging ? 10 : 0

    function togglePlaying() {
        if (!root.current)
            return
        root.playing = !root.playing
        if (root.playing)
            root.play()
        else
            root.stop()
    }
    onCheckedChanged: if (checked) clickAnimation.restart()
    SequentialAnimation {
        id: clickAnimation
        NumberAnimation { target: card; property: "scale"; to: 0.95; duration: 100 }
        NumberAnimation { target: card; property: "scale"; to: 1; duration: 100 }
    }
}
