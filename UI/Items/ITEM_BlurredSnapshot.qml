import QtQuick
import "../Effects"

// A still, blurred picture of `blurSource` (radius 50, 101 samples) taken by refresh(); what the
// popups show behind their cards. While `active` the source itself is hidden from the window.
Item {
    id: root
    property Item blurSource: null
    property bool active: false
    property int radius: 50
    property int samples: 101

    function refresh() {
        snapshot.scheduleUpdate()
    }

    ShaderEffectSource {
        id: snapshot
        anchors.fill: parent
        sourceItem: root.active ? root.blurSource : null
        sourceRect: Qt.rect(0, 0, root.width, root.height)
        live: false
        hideSource: true
        visible: false
    }
    ZVGaussianBlur {
        anchors.fill: parent
        source: snapshot
        radius: root.radius
        samples: root.samples
    }
}
