import QtQuick
import QtTest
import "qrc:/UI/Util/WindowGeometry.js" as Geometry

// Size, scale and page maths of the main window.
TestCase {
    name: "WindowGeometry"

    readonly property var noScreenChange: ({ height: 2160, diffX: 0, diffY: 0, xDir: 0, yDir: 0, devicePixelRatio: 1 })

    function test_pageRule_data() {
        return [
            { tag: "new bridge wins over onboarding", newBridge: true, help: false, step: 2, settings: false, page: 1 },
            { tag: "help wins over onboarding", newBridge: false, help: true, step: 0, settings: true, page: 3 },
            { tag: "onboarding wins over settings", newBridge: false, help: false, step: 0, settings: true, page: 2 },
            { tag: "settings", newBridge: false, help: false, step: -1, settings: true, page: 1 },
            { tag: "main menu", newBridge: false, help: false, step: -1, settings: false, page: 0 },
            { tag: "transient step 99 is onboarding", newBridge: false, help: false, step: 99, settings: false, page: 2 }
        ]
    }
    function test_pageRule(data) {
        compare(Geometry.pageIndex(data.newBridge, data.help, data.step, data.settings), data.page)
    }

    function test_layoutClass() {
        compare([0, 1, 2, 3].map(Geometry.layoutClass), [0, 1, 2, 2])
    }

    function test_sizeForHeight_data() {
        return [
            { tag: "main menu at scale 1", h: 720, layout: 0, width: 472, height: 720, scale: 1 },
            { tag: "settings at scale 1", h: 720, layout: 1, width: 1004, height: 720, scale: 1 },
            { tag: "settings at scale 1.5", h: 1080, layout: 1, width: 1506, height: 1080, scale: 1.5 },
            { tag: "main menu at scale 1.5", h: 1080, layout: 0, width: 708, height: 1080, scale: 1.5 },
            { tag: "onboarding at scale 1", h: 720, layout: 2, width: 1218, height: 720, scale: 1 },
            { tag: "too low clamps to 482", h: 300, layout: 0, width: Math.round(482 / 720 * 472), height: 482, scale: 482 / 720 },
            { tag: "too high clamps to 1440", h: 3000, layout: 0, width: 944, height: 1440, scale: 2 }
        ]
    }
    function test_sizeForHeight(data) {
        const g = Geometry.sizeForHeight(data.h, data.layout, 1.0, { x: 10, y: 20 }, noScreenChange)
        compare(g.width, data.width)
        compare(g.height, data.height)
        fuzzyCompare(g.scale, data.scale, 1e-9)
        compare(g.x, 10)
        compare(g.y, 20)
        compare(g.widths, [472, 1004, 1218].map(w => Math.round(data.scale * w)))
    }

    function test_sizeForHeightCutToScreenKeepsUnadjustedSize() {
        const g = Geometry.sizeForHeight(1200, 1, 1.0, { x: 0, y: 0 },
                                         { height: 1000, diffX: 0, diffY: 0, xDir: 0, yDir: 0 })
        compare(g.height, 1000)
        compare(g.heightUnadjusted, 1200)
        compare(g.widthUnadjusted, Math.round(1200 / 720 * 1004))
        compare(g.width, Math.round(1000 / 720 * 1004))
    }

    function test_screenChangeNudgesTowardsTheMove() {
        const g = Geometry.sizeForHeight(720, 0, 1.0, { x: 100, y: 100 },
                                         { height: 1080, diffX: 5, diffY: -3, xDir: -1, yDir: 1 })
        compare(g.x, 100 - 472 / 10)
        compare(g.y, 100 + 720 / 15)
    }

    function test_gripResize_data() {
        const w = { x: 500, y: 300, width: 472, height: 720 }
        return [
            { tag: "bottom right +30", dx: 30, dy: 30, moveX: false, moveY: false, w: w, height: 740, x: 500, y: 300 },
            { tag: "bottom left keeps top and right", dx: 30, dy: 30, moveX: true, moveY: false, w: w, height: 740, x: 500 - (485 - 472), y: 300 },
            { tag: "top right keeps bottom and left", dx: 30, dy: 30, moveX: false, moveY: true, w: w, height: 740, x: 500, y: 300 - 20 },
            { tag: "stops at 1440", dx: 2000, dy: 2000, moveX: false, moveY: false, w: w, height: 1440, x: 500, y: 300 },
            { tag: "stops at 482", dx: -2000, dy: -2000, moveX: false, moveY: false, w: w, height: 482, x: 500, y: 300 }
        ]
    }
    function test_gripResize(data) {
        const g = Geometry.sizeForGrip(data.dx, data.dy, data.moveX, data.moveY, 0, 1.0, data.w, noScreenChange)
        compare(g.height, data.height)
        compare(g.width, Math.round(data.height / 720 * 472))
        compare(g.x, data.x)
        compare(g.y, data.y)
        fuzzyCompare(g.appScale, data.height / 720, 1e-9)
    }

    function test_gripStopsAtTheScreenInDevicePixels() {
        const g = Geometry.sizeForGrip(400, 400, false, false, 0, 1.0, { x: 0, y: 0, width: 472, height: 720 },
                                       { height: 1800, devicePixelRatio: 2 })
        compare(g.height, 900)
        fuzzyCompare(g.appScale, 900 / 720, 1e-9)
    }

    function test_gripDisplacement_data() {
        return [
            { tag: "bottom right, down right", corner: "BottomRight", dx: 4, dy: 2, expected: { dx: 4, dy: 2 } },
            { tag: "bottom right, crosswise", corner: "BottomRight", dx: 4, dy: -2, expected: null },
            { tag: "top left, up left", corner: "TopLeft", dx: -4, dy: -2, expected: { dx: 4, dy: 2 } },
            { tag: "bottom left, down left", corner: "BottomLeft", dx: -4, dy: 2, expected: { dx: 4, dy: 2 } },
            { tag: "bottom left, same signs", corner: "BottomLeft", dx: 4, dy: 2, expected: null },
            { tag: "top right, up right", corner: "TopRight", dx: 4, dy: -2, expected: { dx: 4, dy: 2 } }
        ]
    }
    function test_gripDisplacement(data) {
        compare(Geometry.gripDisplacement(data.corner, data.dx, data.dy), data.expected)
    }
}
