import QtQuick
import QtTest
import "qrc:/UI/Items"

// A user palette's tile paints the palette's colours; what is no colour (a damaged stored value)
// leaves the others painted.
Item {
    id: scene
    width: 200
    height: 200

    property color noColour
    ITEM_ColorPalette { id: tile }

    TestCase {
        name: "PaletteTile"
        when: windowShown

        function test_theSquareRunsFromTheFirstColourToTheLast_data() {
            const red = Qt.rgba(1, 0, 0, 1), green = Qt.rgba(0, 1, 0, 1), black = Qt.rgba(0, 0, 0, 1)
            return [
                { tag: "red and green", colours: [red, green, black, black, black] },
                { tag: "a damaged colour between them", colours: [red, scene.noColour, green, black, black] },
                { tag: "damaged colours first", colours: [scene.noColour, scene.noColour, red, green, black] }
            ]
        }
        function test_theSquareRunsFromTheFirstColourToTheLast(data) {
            verify(!scene.noColour.valid)
            tile.userDefinedColor1 = data.colours[0]
            tile.userDefinedColor2 = data.colours[1]
            tile.userDefinedColor3 = data.colours[2]
            tile.userDefinedColor4 = data.colours[3]
            tile.userDefinedColor5 = data.colours[4]
            // The square's corners: the gradient's start at its top left, its end at its bottom right.
            const square = Qt.point((tile.width - 44) / 2, (tile.height - 44) / 2)
            const near = (pixel, r, g) => Math.abs(pixel.r - r) < 0.15 && Math.abs(pixel.g - g) < 0.15 && pixel.b < 0.15
            tryVerify(() => {
                const image = grabImage(scene)
                return near(image.pixel(square.x + 3, square.y + 8), 1, 0) && near(image.pixel(square.x + 41, square.y + 41), 0, 1)
            }, 5000, "the square does not run from red to green")
        }
    }
}
