import QtQuick

// Horizontal slider from 0 to 1. Dragging writes `value`; a value written from outside moves the
// handle. The handle travels between half a height from either end.
Item {
    id: root
    property real value: 0
    property real radius: 12
    readonly property bool pressed: mouse.pressed

    width: 241
    height: 24

    readonly property real travel: Math.max(0, width - height)
    readonly property real position: Math.max(0, Math.min(1, value))

    function valueAt(x) {
        if (travel <= 0)
            return 0
        return Math.max(0, Math.min(1, (x - height / 2) / travel))
    }

    Rectangle {
        anchors.fill: parent
        radius: root.radius
        color: "#000000"
        opacity: 0.2
    }
    Rectangle {
        id: fill
        visible: root.enabled
        height: parent.height
        width: handle.x + handle.width
        radius: root.radius
        gradient: Gradient {
            orientation: Gradient.Horizontal
            GradientStop { position: 0; color: "transparent" }
            GradientStop { position: 1; color: Qt.rgba(1, 1, 1, root.position) }
        }
    }
    Rectangle {
        id: handle
        visible: root.enabled
        width: root.height
        height: root.height
        radius: height / 2
        color: "#ffffff"
        x: root.position * root.travel
    }
    MouseArea {
        id: mouse
        anchors.fill: parent
        preventStealing: true
        onPressed: mouseEvent => root.value = root.valueAt(mouseEvent.x)
        onPositionChanged: mouseEvent => { if (pressed) root.value = root.valueAt(mouseEvent.x) }
    }
}
