import QtQuick
import SoftwareGlow 1.0
import "../Effects"

// The colour glow behind the main menu's area card and the scene cards: a diagonal gradient of
// the live glow colours (top left to bottom right) whose alpha fades out radially from the
// centre to half the radius. Drawn by a fragment shader, so a new colour (several times a
// second while syncing) only changes three uniforms instead of repainting an image. The glow is
// transparent beyond half the radius, so the shader covers only the central square around it.
// The software scene graph draws no shader effects: there CorvaneSoftwareGlow paints the same
// gradient and fade over that square, pixel for pixel. Only the form the scene graph in use
// draws is made: a hidden one would still follow every colour.
Item {
    id: root
    property bool use3ColorsGradient: false
    // The width of what lies in front of the glow and changes with it (the main menu's area card).
    // The software glow is painted at least that wide, transparent beyond the fade: the region
    // redrawn at each new colour is then one rectangle, which the software scene graph copies and
    // blends fastest.
    property real coveredWidth: 0
    // The height of the part of it that is opaque over that whole width, centred on the glow (0:
    // none). The software glow leaves the rows it hides unpainted.
    property real coveredOpaqueHeight: 0
    // A hidden glow (the scene cards but the current one) does not follow the live colours; it
    // takes them up when it is shown.
    readonly property color leftColor: visible ? tarvo.leftGlowColor : "transparent"
    readonly property color middleColor: visible ? tarvo.middleGlowColor : "transparent"
    readonly property color rightColor: visible ? tarvo.rightGlowColor : "transparent"
    readonly property size itemSize: Qt.size(width, height)
    readonly property real threeColours: use3ColorsGradient ? 1 : 0
    readonly property bool broken: shaderGlow.item !== null && shaderGlow.item.broken // qmllint disable type
    readonly property bool software: GraphicsInfo.api === GraphicsInfo.Software
    // The side of the square around the centre that is not transparent.
    readonly property real side: Math.ceil(Math.min(width, height) / 2)

    width: 300
    height: 300

    Loader {
        id: shaderGlow
        active: !root.software
        x: Math.floor((root.width - root.side) / 2)
        y: Math.floor((root.height - root.side) / 2)
        width: root.side
        height: root.side
        sourceComponent: ZVShaderPass {
            readonly property size itemSize: root.itemSize
            readonly property point quadOrigin: Qt.point(shaderGlow.x, shaderGlow.y)
            readonly property size quadSize: Qt.size(width, height)
            readonly property color leftColor: root.leftColor
            readonly property color middleColor: root.middleColor
            readonly property color rightColor: root.rightColor
            readonly property real threeColours: root.threeColours
            hideWhenBroken: true
            visible: !broken
            shader: "qrc:/Shaders/MenuGlow.frag.qsb"
        }
    }

    Loader {
        id: softwareGlow
        active: root.software
        width: Math.min(Math.max(root.side, Math.ceil(root.coveredWidth)), root.width)
        height: root.side
        x: Math.floor((root.width - width) / 2)
        y: Math.floor((root.height - height) / 2)
        sourceComponent: CorvaneSoftwareGlow {
            objectName: "softwareGlow"
            glowSize: root.itemSize
            quadOrigin: Qt.point(softwareGlow.x, softwareGlow.y)
            hiddenBandHeight: root.coveredWidth >= softwareGlow.width ? root.coveredOpaqueHeight : 0
            leftColor: root.leftColor
            middleColor: root.middleColor
            rightColor: root.rightColor
            threeColours: root.use3ColorsGradient
        }
    }
}
