import QtQuick
import "../Effects"

// The colour glow behind the main menu's area card and the scene cards: a diagonal gradient of
// the live glow colours (top left to bottom right) whose alpha fades out radially from the
// centre to half the radius. Drawn by a fragment shader, so a new colour (several times a
// second while syncing) only changes three uniforms instead of repainting an image.
ZVShaderPass {
    id: root
    property bool use3ColorsGradient: false
    readonly property color leftColor: tarvo.leftGlowColor
    readonly property color middleColor: tarvo.middleGlowColor
    readonly property color rightColor: tarvo.rightGlowColor
    readonly property size itemSize: Qt.size(width, height)
    readonly property real threeColours: use3ColorsGradient ? 1 : 0

    width: 300
    height: 300
    hideWhenBroken: true
    shader: "qrc:/Shaders/MenuGlow.frag.qsb"
}
