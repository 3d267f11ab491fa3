import QtQuick
import QtTest
import "qrc:/UI/Items"

// The glow behind the main menu's cards draws the live glow colours: a diagonal gradient through
// the middle colour at the centre, fading out before the edges.
Rectangle {
    id: scene
    width: 200
    height: 200
    color: "#000000"

    ITEM_MenuGlow { id: glow; width: 200; height: 200; use3ColorsGradient: true }

    TestCase {
        name: "MenuGlow"
        when: windowShown

        function cleanup() {
            glow.visible = true
            glow.coveredWidth = 0
            glow.coveredOpaqueHeight = 0
        }

        function init() {
            tarvo.leftGlowColor = "#ff0000"
            tarvo.middleGlowColor = "#00ff00"
            tarvo.rightGlowColor = "#0000ff"
            glow.use3ColorsGradient = true
        }

        function centreAndCorner() {
            waitForRendering(glow)
            const image = grabImage(glow)
            return { centre: image.pixel(100, 100), corner: image.pixel(3, 3) }
        }

        function near(colour, r, g, b) {
            return Math.abs(colour.r - r) < 0.05 && Math.abs(colour.g - g) < 0.05 && Math.abs(colour.b - b) < 0.05
        }

        function test_followsTheLiveColours() {
            tarvo.leftGlowColor = "#123456"
            tarvo.rightGlowColor = "#654321"
            glow.use3ColorsGradient = false
            compare(glow.leftColor, Qt.color("#123456"))
            compare(glow.rightColor, Qt.color("#654321"))
            compare(glow.threeColours, 0)
            compare(glow.itemSize, Qt.size(200, 200))
        }

        // Painted wider than the fade (to cover a card in front of it), the glow stays the same.
        function test_gradientAndFadeAreMeasuredOnTheWholeItem_data() {
            return [
                { tag: "the glow alone", coveredWidth: 0 },
                { tag: "covering a card wider than the fade", coveredWidth: 160 }
            ]
        }
        function test_gradientAndFadeAreMeasuredOnTheWholeItem(data) {
            glow.coveredWidth = data.coveredWidth
            waitForRendering(glow)
            compare(grabImage(glow).pixel(25, 100), Qt.rgba(0, 0, 0, 1), "beside the fade")
            // 30 px above the centre: 0.425 along the red-green-blue diagonal (85 % of the way
            // from red to green) and faded to 40 % (the fade ends 50 px from the centre).
            const pixel = grabImage(glow).pixel(100, 70)
            verify(near(pixel, 0.15 * 0.4, 0.85 * 0.4, 0), "30 px above the centre " + pixel)
            compare(grabImage(glow).pixel(100, 45).g, 0)
        }

        // Behind an opaque band across the whole card the rows it hides are left out; the rest of
        // the glow is unchanged.
        function test_theRowsAnOpaqueCardHidesAreLeftOut() {
            glow.coveredWidth = 200
            glow.coveredOpaqueHeight = 40
            waitForRendering(glow)
            compare(grabImage(glow).pixel(100, 100), Qt.rgba(0, 0, 0, 1), "the centre, hidden")
            compare(grabImage(glow).pixel(100, 119), Qt.rgba(0, 0, 0, 1), "the band's last row")
            const pixel = grabImage(glow).pixel(100, 70)
            verify(near(pixel, 0.15 * 0.4, 0.85 * 0.4, 0), "30 px above the centre " + pixel)
            verify(grabImage(glow).pixel(100, 121).g > 0.5, "below the band the glow shows")
        }

        function test_aGlowShownAgainDrawsTheColoursSetWhileHidden() {
            waitForRendering(glow)
            glow.visible = false
            tarvo.middleGlowColor = "#0000ff"
            waitForRendering(scene)
            glow.visible = true
            compare(glow.middleColor, Qt.color("#0000ff"))
            const pixels = centreAndCorner()
            verify(near(pixels.centre, 0, 0, 1), "centre " + pixels.centre)
        }

        function test_drawsTheLiveColours_data() {
            return [
                { tag: "three colours: the middle one at the centre", middle: "#00ff00", three: true, r: 0, g: 1, b: 0 },
                { tag: "a new middle colour is drawn", middle: "#0000ff", three: true, r: 0, g: 0, b: 1 },
                { tag: "two colours: half way from left to right", middle: "#00ff00", three: false, r: 0.5, g: 0, b: 0.5 }
            ]
        }
        function test_drawsTheLiveColours(data) {
            if (!glow.software)
                verify(!glow.broken, "the glow's shader did not load")
            tarvo.middleGlowColor = data.middle
            glow.use3ColorsGradient = data.three
            const pixels = centreAndCorner()
            verify(near(pixels.centre, data.r, data.g, data.b), "centre " + pixels.centre)
            verify(near(pixels.corner, 0, 0, 0), "corner " + pixels.corner)
        }
    }
}
