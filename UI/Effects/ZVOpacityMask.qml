import QtQuick

// `source` drawn through the alpha of `maskSource`: colour × mask alpha × opacity.
// Shader interface (Shaders/OpacityMask.frag.qsb): uniform block { mat4 qt_Matrix; float
// qt_Opacity; }, samplers `source` and `maskSource`.
Item {
    id: root
    property var source
    property var maskSource
    property bool invert: false
    property bool cached: false

    ShaderEffectSource { id: sourceTexture; sourceItem: root.source; hideSource: false; visible: false }
    ShaderEffectSource { id: maskTexture; sourceItem: root.maskSource; hideSource: false; visible: false }
    ZVShaderPass {
        anchors.fill: parent
        property var source: sourceTexture
        property var maskSource: maskTexture
        shader: "qrc:/Shaders/OpacityMask.frag.qsb"
        layer.enabled: root.cached
    }
}
