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

    readonly property bool software: GraphicsInfo.api === GraphicsInfo.Software

    function refresh() {
        if (software)
            softwareSnapshot.scheduleUpdate()
        else
            snapshot.scheduleUpdate()
    }

    ShaderEffectSource {
        id: snapshot
        anchors.fill: parent
        sourceItem: root.active && !root.software ? root.blurSource : null
        sourceRect: Qt.rect(0, 0, root.width, root.height)
        live: false
        hideSource: true
        visible: false
    }
    ZVGaussianBlur {
        anchors.fill: parent
        visible: !root.software
        source: snapshot
        radius: root.radius
        samples: root.samples
    }
    // The software scene graph draws no shader effects: there the snapshot is taken into a texture
    // reduced by the blur's spread and scaled up smoothly (see ZVGaussianBlur).
    ShaderEffectSource {
        id: softwareSnapshot
        objectName: "softwareSnapshot"
        anchors.fill: parent
        visible: root.software
        sourceItem: root.active && root.software ? root.blurSource : null
        sourceRect: Qt.rect(0, 0, root.width, root.height)
        readonly property real reduction: Math.max(2, Math.min(32, root.radius / 3))
        textureSize.width: Math.max(1, Math.ceil(root.width / reduction))
        textureSize.height: Math.max(1, Math.ceil(root.height / reduction))
        live: false
        hideSource: true
        smooth: true
    }
}
