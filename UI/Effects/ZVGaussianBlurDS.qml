import QtQuick

// Two-pass blur of the alpha of `source`, drawn in `color`: the shadow of ZVDropShadowGB.
// Result = color × clamp(weighted alpha / thickness, 0, 1) × opacity. The kernel is chosen by
// radius and samples: radius = floor(samples / 2) uses GaussianBlurDS, radius 15 with 17 samples
// the R15S17 fallback, anything else the R20S17 fallback.
// Shader interface: uniform block { mat4 qt_Matrix; float qt_Opacity; vec2 pixelStep;
// vec4 color; float thickness; }, sampler `source`.
Item {
    id: root
    property var source
    property int samples: 17
    property real radius: Math.floor(samples / 2)
    property color color: "black"
    property real thickness: 1
    property bool transparentBorder: true
    property bool cached: false

    readonly property real pixelRatio: Screen.devicePixelRatio > 0 ? Screen.devicePixelRatio : 1
    readonly property bool matchedKernel: radius === Math.floor(samples / 2)
    readonly property url vertexShader: matchedKernel ? "qrc:/Shaders/GaussianBlurDS.vert.qsb"
                                                      : "qrc:/Shaders/GaussianBlurDSFallback.vert.qsb"
    readonly property url fragmentShader: matchedKernel ? "qrc:/Shaders/GaussianBlurDS.frag.qsb"
                                          : (radius === 15 && samples === 17 ? "qrc:/Shaders/GaussianBlurDSFallbackR15S17.frag.qsb"
                                                                             : "qrc:/Shaders/GaussianBlurDSFallbackR20S17.frag.qsb")

    ShaderEffectSource {
        id: sourceTexture
        sourceItem: root.source
        hideSource: false
        visible: false
    }
    ZVShaderPass {
        id: horizontal
        anchors.fill: parent
        visible: false
        layer.enabled: true
        hideWhenBroken: true
        property var source: sourceTexture
        property point pixelStep: Qt.point(1 / Math.max(1, root.width * root.pixelRatio), 0)
        property color color: "white"
        property real thickness: 1
        vertex: root.vertexShader
        shader: root.fragmentShader
    }
    ZVShaderPass {
        anchors.fill: parent
        hideWhenBroken: true
        property var source: horizontal
        property point pixelStep: Qt.point(0, 1 / Math.max(1, root.height * root.pixelRatio))
        property color color: root.color
        property real thickness: root.thickness
        vertex: root.vertexShader
        shader: root.fragmentShader
        layer.enabled: root.cached
    }
}
