import QtQuick

// One pass of a compiled shader over a texture. When the shader package cannot be loaded the
// pass shows its first texture unchanged (or nothing, for passes that draw only a shadow), so
// a missing shader never hides a screen's content.
ShaderEffect {
    id: pass
    property url shader
    property url vertex
    property bool hideWhenBroken: false
    property bool broken: false

    fragmentShader: broken ? "" : shader
    vertexShader: broken ? "" : vertex
    visible: !(broken && hideWhenBroken)
    onStatusChanged: if (status === ShaderEffect.Error && !broken) broken = true
}
