import QtQuick
import QtTest
import "qrc:/UI/Effects"
import "qrc:/UI/Items"
import SoftwarePlate 1.0

// The effects the screens use, on every scene graph (the software one draws no shader effects;
// the effects have their own forms there): the blur the popups show behind their cards is a
// picture of what lies behind, blurred, never an empty backdrop; an icon drawn through a mask
// shows in the colour given; the area card's plate painted by one item matches the two rounded
// rectangles it stands for.
Rectangle {
    id: scene
    width: 200
    height: 200
    color: "#000000"

    Item {
        id: content
        anchors.fill: parent
        Rectangle { x: 0; y: 0; width: 100; height: 200; color: "#ff0000" }
        Rectangle { x: 100; y: 0; width: 100; height: 200; color: "#0000ff" }
    }
    Item {
        id: maskedIcon
        x: 0; y: 0; width: 24; height: 24
        visible: false
        Image { id: icon; anchors.fill: parent; source: "../../../../UI/Images/DailyUI/ICO_games.png"; visible: false }
        Rectangle { id: ink; anchors.fill: parent; color: "#00ff00"; visible: false }
        ZVOpacityMask { id: mask; anchors.fill: parent; source: ink; maskSource: icon }
    }
    // The plate as the OpenGL scene graph draws it (top) and as the software item paints it.
    Item {
        id: plates
        property color base: "#ff0000"
        property real gradientOpacity: 1
        width: 120; height: 100
        visible: false
        Rectangle {
            id: referencePlate
            width: 120; height: 48; radius: 12
            color: plates.base
            Rectangle {
                anchors.fill: parent; radius: 12
                opacity: plates.gradientOpacity
                gradient: Gradient {
                    orientation: Gradient.Horizontal
                    GradientStop { position: 0; color: "#ff0000" }
                    GradientStop { position: 0.5; color: "#00ff00" }
                    GradientStop { position: 1; color: "#0000ff" }
                }
            }
        }
        CorvaneSoftwarePlate {
            y: 52; width: 120; height: 48; radius: 12
            color: plates.base
            gradientOpacity: plates.gradientOpacity
            leftColor: "#ff0000"; middleColor: "#00ff00"; rightColor: "#0000ff"
        }
    }
    ITEM_BlurredSnapshot {
        id: backdrop
        anchors.fill: parent
        blurSource: content
        active: false
    }

    TestCase {
        name: "SoftwareEffects"
        when: windowShown

        function cleanup() {
            backdrop.active = false
            maskedIcon.visible = false
            plates.visible = false
        }

        function test_thePlateMatchesItsRoundedRectangles_data() {
            return [
                { tag: "lights on: the live gradient", base: "#ff0000", gradientOpacity: 1 },
                { tag: "lights off: the faint plate alone", base: Qt.rgba(1, 1, 1, 0.1), gradientOpacity: 0 },
                { tag: "half way through the fade", base: "#ffffff", gradientOpacity: 0.5 }
            ]
        }
        function test_thePlateMatchesItsRoundedRectangles(data) {
            plates.base = data.base
            plates.gradientOpacity = data.gradientOpacity
            plates.visible = true
            waitForRendering(plates)
            const image = grabImage(plates)
            // Across the gradient and down the plate, and the corner the rounding cuts off.
            for (const [x, y] of [[6, 24], [30, 4], [60, 24], [90, 44], [114, 24], [0, 0], [119, 47]]) {
                const reference = image.pixel(x, y)
                const painted = image.pixel(x, y + 52)
                const close = Math.abs(reference.r - painted.r) < 0.04 && Math.abs(reference.g - painted.g) < 0.04
                              && Math.abs(reference.b - painted.b) < 0.04
                verify(close, "at " + x + "," + y + ": " + reference + " drawn as " + painted)
            }
        }

        function test_aMaskedIconShowsInTheColourGiven() {
            maskedIcon.visible = true
            tryVerify(function() {
                const image = grabImage(maskedIcon)
                for (let y = 0; y < 24; ++y)
                    for (let x = 0; x < 24; ++x) {
                        const p = image.pixel(x, y)
                        if (p.g > 0.5 && p.r < 0.2 && p.b < 0.2)
                            return true
                    }
                return false
            }, 2000, "some pixels of the icon are drawn green")
            // Where the icon is transparent nothing is drawn: the corner shows the black scene.
            const corner = grabImage(maskedIcon).pixel(0, 0)
            verify(corner.g < 0.2, "corner " + corner)
        }

        function test_theBackdropShowsTheBlurredContent() {
            backdrop.active = true
            backdrop.refresh()
            waitForRendering(scene)
            tryVerify(function() { return grabImage(scene).pixel(20, 100).r > 0.8 }, 2000,
                      "the red half is still red far from the edge")
            const image = grabImage(scene)
            const left = image.pixel(20, 100)
            const right = image.pixel(180, 100)
            const edge = image.pixel(100, 100)
            verify(left.r > 0.8 && left.b < 0.2, "left " + left)
            verify(right.b > 0.8 && right.r < 0.2, "right " + right)
            // At the edge both halves mix: the content is blurred, not drawn sharp.
            verify(edge.r > 0.2 && edge.b > 0.2, "edge " + edge)
        }
    }
}
