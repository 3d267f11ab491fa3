import QtQuick
import "../Effects"

// The colour glow behind the main menu's area card and the scene cards: a diagonal gradient of
// the live glow colours (top left to bottom right) whose alpha fades out radially from the
// centre to half the radius. Drawn by a fragment shader, so a new colour (several times a
// second while syncing) only changes three uniforms instead of repainting an image. The glow is
// transparent beyond half the radius, so the shader covers only the central square around it.
// The software scene graph draws no shader effects: there a small canvas is painted with the
// same gradient and fade and scaled up smoothly over that square.
Item {
    id: root
    property bool use3ColorsGradient: false
    readonly property color leftColor: tarvo.leftGlowColor
    readonly property color middleColor: tarvo.middleGlowColor
    readonly property color rightColor: tarvo.rightGlowColor
    readonly property size itemSize: Qt.size(width, height)
    readonly property real threeColours: use3ColorsGradient ? 1 : 0
    readonly property alias broken: pass.broken
    readonly property bool software: GraphicsInfo.api === GraphicsInfo.Software

    width: 300
    height: 300

    ZVShaderPass {
        id: pass
        readonly property real side: Math.ceil(Math.min(root.width, root.height) / 2)
        x: Math.floor((root.width - side) / 2)
        y: Math.floor((root.height - side) / 2)
        width: side
        height: side
        readonly property size itemSize: root.itemSize
        readonly property point quadOrigin: Qt.point(x, y)
        readonly property size quadSize: Qt.size(width, height)
        readonly property color leftColor: root.leftColor
        readonly property color middleColor: root.middleColor
        readonly property color rightColor: root.rightColor
        readonly property real threeColours: root.threeColours
        hideWhenBroken: true
        visible: !root.software && !broken
        shader: "qrc:/Shaders/MenuGlow.frag.qsb"
    }

    Canvas {
        id: softwareGlow
        objectName: "softwareGlow"
        // Enough for the smooth gradient and fade; scaling up costs less than painting the square.
        readonly property int resolution: 64
        readonly property real scaleToQuad: pass.side / resolution
        visible: root.software
        x: pass.x
        y: pass.y
        width: resolution
        height: resolution
        transformOrigin: Item.TopLeft
        scale: scaleToQuad
        smooth: true

        function refresh() {
            if (visible)
                requestPaint()
        }

        onPaint: {
            const context = getContext("2d")
            context.reset()
            // The item's coordinates in the canvas: the canvas covers the quad at `resolution`.
            const toCanvas = 1 / scaleToQuad
            const originX = -pass.x * toCanvas
            const originY = -pass.y * toCanvas
            const gradient = context.createLinearGradient(originX, originY, originX + root.width * toCanvas,
                                                          originY + root.height * toCanvas)
            gradient.addColorStop(0, root.leftColor)
            if (root.use3ColorsGradient)
                gradient.addColorStop(0.5, root.middleColor)
            gradient.addColorStop(1, root.rightColor)
            context.fillStyle = gradient
            context.fillRect(0, 0, resolution, resolution)

            const centreX = originX + root.width * toCanvas / 2
            const centreY = originY + root.height * toCanvas / 2
            const fadeRadius = Math.max(Math.min(root.width, root.height) * 0.25, 1) * toCanvas
            const fade = context.createRadialGradient(centreX, centreY, 0, centreX, centreY, fadeRadius)
            fade.addColorStop(0, Qt.rgba(0, 0, 0, 1))
            fade.addColorStop(1, Qt.rgba(0, 0, 0, 0))
            context.globalCompositeOperation = "destination-in"
            context.fillStyle = fade
            context.fillRect(0, 0, resolution, resolution)
            context.globalCompositeOperation = "source-over"
        }
        onVisibleChanged: refresh()
        onScaleToQuadChanged: refresh()
        Connections {
            target: root
            function onLeftColorChanged() { softwareGlow.refresh() }
            function onMiddleColorChanged() { softwareGlow.refresh() }
            function onRightColorChanged() { softwareGlow.refresh() }
            function onUse3ColorsGradientChanged() { softwareGlow.refresh() }
            function onWidthChanged() { softwareGlow.refresh() }
            function onHeightChanged() { softwareGlow.refresh() }
        }
    }
}
