import QtQuick

// A blurred shadow of `source`, placed at the offset under it.
Item {
    id: root
    property var source
    property real radius: 0
    property int samples: 17
    property color color: "black"
    property real horizontalOffset: 0
    property real verticalOffset: 0
    property real spread: 0
    property bool transparentBorder: true
    property bool cached: false

    ZVGaussianBlurDS {
        x: Math.round(root.horizontalOffset)
        y: Math.round(root.verticalOffset)
        width: root.width
        height: root.height
        source: root.source
        radius: root.radius
        samples: root.samples
        color: root.color
        thickness: Math.max(0, Math.min(0.98, 1 - root.spread * 0.98))
        transparentBorder: root.transparentBorder
        cached: root.cached
    }
}
