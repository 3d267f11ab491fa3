import QtQuick

// The colour glow behind the main menu's area card and the scene cards: a diagonal gradient of
// the live glow colours (top left to bottom right) multiplied by a radial white fade that is
// transparent from half the radius. Drawn on a canvas, so it needs no shader.
Canvas {
    id: root
    property bool use3ColorsGradient: false
    readonly property color leftColor: tarvo.leftGlowColor
    readonly property color middleColor: tarvo.middleGlowColor
    readonly property color rightColor: tarvo.rightGlowColor

    width: 300
    height: 300
    renderStrategy: Canvas.Cooperative

    onLeftColorChanged: requestPaint()
    onMiddleColorChanged: requestPaint()
    onRightColorChanged: requestPaint()
    onUse3ColorsGradientChanged: requestPaint()

    onPaint: {
        const ctx = getContext("2d")
        ctx.reset()
        const linear = ctx.createLinearGradient(0, 0, width, height)
        linear.addColorStop(0, leftColor)
        if (use3ColorsGradient)
            linear.addColorStop(0.5, middleColor)
        linear.addColorStop(1, rightColor)
        ctx.fillStyle = linear
        ctx.fillRect(0, 0, width, height)

        const r = Math.min(width, height) / 2
        const radial = ctx.createRadialGradient(width / 2, height / 2, 0, width / 2, height / 2, r)
        radial.addColorStop(0, "rgba(255,255,255,1)")
        radial.addColorStop(0.5, "rgba(255,255,255,0)")
        radial.addColorStop(1, "rgba(255,255,255,0)")
        ctx.globalCompositeOperation = "destination-in"
        ctx.fillStyle = radial
        ctx.fillRect(0, 0, width, height)
    }
}
