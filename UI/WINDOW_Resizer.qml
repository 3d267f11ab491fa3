import QtQuick
import "Util/WindowGeometry.js" as Geometry

// A 30 × 30 corner grip that resizes the window proportionally; it passes on only the diagonal
// movement along its own corner.
Item {
    id: root
    signal resize(real diffX, real diffY)
    signal resizeBegin()
    signal resizeEnd()

    width: 30
    height: 30
    state: "BottomRight"
    states: [
        State { name: "BottomRight" },
        State { name: "BottomLeft" },
        State { name: "TopLeft" },
        State { name: "TopRight" }
    ]

    Image {
        id: grip
        anchors.fill: parent
        source: "Images/ico_scale.png"
        rotation: ({ BottomRight: 0, BottomLeft: 90, TopLeft: 180, TopRight: 270 })[root.state] || 0
        opacity: mouse.containsMouse || mouse.pressed ? 1 : 0.05
    }
    MouseArea {
        id: mouse
        property point last
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: root.state === "BottomLeft" || root.state === "TopRight" ? Qt.SizeBDiagCursor : Qt.SizeFDiagCursor
        onPressed: mouseEvent => {
            last = mapToGlobal(mouseEvent.x, mouseEvent.y)
            root.resizeBegin()
        }
        onPositionChanged: mouseEvent => {
            if (!pressed)
                return
            const now = mapToGlobal(mouseEvent.x, mouseEvent.y)
            const d = Geometry.gripDisplacement(root.state, now.x - last.x, now.y - last.y)
            last = now
            if (d)
                root.resize(d.dx, d.dy)
        }
        onReleased: root.resizeEnd()
    }
}
