import QtQuick

// `source` multiplied by `foregroundSource` where the foreground is opaque:
// colour = mix(s, s × f, f.a) × a, a = max(s.a, s.a × f.a) (colours un-premultiplied).
// Shader interface (Shaders/BlendMultiply.frag.qsb): uniform block { mat4 qt_Matrix; float
// qt_Opacity; }, samplers `source` and `foregroundSource`.
Item {
    id: root
    property var source
    property var foregroundSource
    property bool cached: false

    ShaderEffectSource { id: sourceTexture; sourceItem: root.source; hideSource: false; visible: false }
    ShaderEffectSource { id: foregroundTexture; sourceItem: root.foregroundSource; hideSource: false; visible: false }
    ZVShaderPass {
        anchors.fill: parent
        property var source: sourceTexture
        property var foregroundSource: foregroundTexture
        shader: "qrc:/Shaders/BlendMultiply.frag.qsb"
        layer.enabled: root.cached
    }
}
