import QtQuick

// Two-pass Gaussian blur (horizontal, then vertical) of `source` with the kernel of radius 50;
// `radius` and `samples` set only the step between taps: spread = radius / floor(samples / 2).
// Shader interface (Shaders/GaussianBlur.*.qsb): uniform block { mat4 qt_Matrix; float
// qt_Opacity; vec2 pixelStep; }, sampler `source`.
// The software scene graph draws no shader effects: there the source is drawn into a texture
// reduced by the spread of the kernel and scaled up smoothly, a blur of about the same size.
Item {
    id: root
    property var source
    property int samples: 9
    property real radius: Math.floor(samples / 2)
    property real deviation: (radius + 1) / 3.3333
    property bool transparentBorder: false
    property bool cached: false

    readonly property real spread: Math.floor(samples / 2) > 0 ? radius / Math.floor(samples / 2) : 0
    readonly property real pixelRatio: Screen.devicePixelRatio > 0 ? Screen.devicePixelRatio : 1
    readonly property bool software: GraphicsInfo.api === GraphicsInfo.Software

    ShaderEffectSource {
        id: sourceTexture
        sourceItem: root.software ? null : root.source
        hideSource: false
        visible: false
        sourceRect: root.transparentBorder ? Qt.rect(-root.radius, -root.radius, root.width + 2 * root.radius, root.height + 2 * root.radius) : Qt.rect(0, 0, 0, 0)
    }
    ZVShaderPass {
        id: horizontal
        anchors.fill: parent
        visible: false
        layer.enabled: !root.software
        property var source: sourceTexture
        property point pixelStep: Qt.point(root.spread / Math.max(1, root.width * root.pixelRatio), 0)
        vertex: "qrc:/Shaders/GaussianBlur.vert.qsb"
        shader: "qrc:/Shaders/GaussianBlur.frag.qsb"
    }
    ZVShaderPass {
        id: vertical
        anchors.fill: parent
        visible: !root.software
        // Without its shader the picture shows unblurred; dimmed, it still reads as a backdrop.
        opacity: broken || horizontal.broken ? 0.3 : 1
        property var source: horizontal
        property point pixelStep: Qt.point(0, root.spread / Math.max(1, root.height * root.pixelRatio))
        vertex: "qrc:/Shaders/GaussianBlur.vert.qsb"
        shader: "qrc:/Shaders/GaussianBlur.frag.qsb"
        layer.enabled: root.cached
    }
    ShaderEffectSource {
        id: softwareBlur
        objectName: "softwareBlur"
        anchors.fill: parent
        visible: root.software
        sourceItem: root.software ? root.source : null
        // About one texel per standard deviation of the kernel.
        readonly property real reduction: Math.max(2, Math.min(32, root.radius / 3))
        textureSize.width: Math.max(1, Math.ceil(root.width / reduction))
        textureSize.height: Math.max(1, Math.ceil(root.height / reduction))
        hideSource: false
        smooth: true
    }
}
