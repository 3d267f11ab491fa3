import QtQuick
import QtTest
import "qrc:/UI/Items"
import "qrc:/UI/Util/ColorPicker.js" as Wheel

// The colour picker: the rim, adding droplets, the cursor pairing, brightness and records.
Item {
    id: scene
    width: 472
    height: 720

    ITEM_ColorPicker { id: picker; anchors.fill: parent }

    TestCase {
        name: "ColorPicker"
        when: windowShown

        function init() {
            picker.showBrightnessSlider = false
            picker.setDroplets([], 5, false)
            picker.openNew()
            musicConfig.cursorSets = 0
            musicConfig.cursorRestores = 0
        }
        function cleanup() {
            picker.close()
        }

        function test_rimClamp_data() {
            return [
                { tag: "inside stays", x: 156, y: 100, ex: 156, ey: 100 },
                { tag: "beyond the right", x: 320, y: 156, ex: 156 + 154, ey: 156 },
                { tag: "beyond the top left", x: 0, y: 0, ex: 156 - 154 / Math.SQRT2, ey: 156 - 154 / Math.SQRT2 }
            ]
        }
        function test_rimClamp(data) {
            const p = Wheel.clampToUsableDisc(data.x, data.y)
            fuzzyCompare(p.x, data.ex, 1e-6)
            fuzzyCompare(p.y, data.ey, 1e-6)
        }

        function test_clickInsideTheRimAddsOneDroplet() {
            const wheel = findChild(picker, "wheel")
            tryCompare(picker, "transitioning", false)  // clicks during the opening transition add nothing
            mouseMove(wheel, 156, 60)
            mouseClick(wheel, 156, 60)
            compare(picker.getDroplets().length, 1)
            // One pixel inside the rim (155 from the centre) adds nothing.
            mouseMove(wheel, 156 + 155, 156)
            mouseClick(wheel, 156 + 155, 156)
            compare(picker.getDroplets().length, 1)
            compare(musicConfig.cursorSets, musicConfig.cursorRestores)
        }

        function test_atTheLimitTheCursorNeverTurns() {
            const five = [0, 1, 2, 3, 4].map(i => ({ id: String(i), color: ["#ff0000"], uv: [Qt.point(0.3 + i * 0.05, 0.5)] }))
            picker.setDroplets(five, 5, false)
            const wheel = findChild(picker, "wheel")
            tryCompare(picker, "transitioning", false)
            mouseMove(wheel, 156, 60)
            mouseClick(wheel, 156, 60)
            compare(musicConfig.cursorSets, 0)
            compare(picker.getDroplets().length, 5)
        }

        function test_brightnessOverflowGoesToTheOthers() {
            compare(Wheel.scaleAll([0.5, 0.9], 0.7, 1.0).map(v => Math.round(v * 1000) / 1000), [1, 1])
            const half = Wheel.scaleAll([0.2, 0.6], 0.4, 0.2)
            fuzzyCompare(half[0], 0.1, 1e-9)
            fuzzyCompare(half[1], 0.3, 1e-9)
            compare(Wheel.scaleAll([0.3], 0.3, 0.3), [0.3])
        }

        function test_sliderStartsAtTheAverage() {
            picker.showBrightnessSlider = true
            picker.setDroplets([{ id: "a", color: ["#ff0000"], uv: [Qt.point(0.3, 0.3)], brightness: 0.5 },
                                { id: "b", color: ["#00ff00"], uv: [Qt.point(0.6, 0.6)], brightness: 0.9 }], 2, true)
            fuzzyCompare(findChild(picker, "brightnessSlider").value, 0.7, 1e-9)
        }

        function test_gradientLightComesBackAsOneRecord() {
            picker.setDroplets([{ id: "plain", color: ["#ff0000"], uv: [Qt.point(0.3, 0.3)], brightness: 0.4 },
                                { id: "strip", color: ["#00ff00", "#0000ff", "#ff00ff"],
                                  uv: [Qt.point(0.5, 0.6), Qt.point(0.6, 0.6), Qt.point(0.7, 0.6)], brightness: 0.8 }], 2, true)
            const records = picker.getDroplets()
            compare(records.length, 2)
            compare(records[1].id, "strip")
            compare(records[1].color.length, 3)
            compare(records[1].uv.length, 3)
            fuzzyCompare(records[1].uv[2].x, 0.7, 1e-6)
        }

        function test_closeLightsOpenAsOneGroup() {
            picker.showBrightnessSlider = true
            picker.setDroplets([{ id: "a", color: ["#ff0000"], uv: [Qt.point(0.30, 0.20)], brightness: 0.5 },
                                { id: "b", color: ["#ff0000"], uv: [Qt.point(0.31, 0.21)], brightness: 0.9 },
                                { id: "c", color: ["#0000ff"], uv: [Qt.point(0.60, 0.70)], brightness: 0.4 }], 3, true)
            const shown = picker.liveDroplets()
            compare(shown.length, 2)
            const group = shown.find(d => d.groupDroplets.length > 0)
            compare(group.label, "2")
            // The group gives its lights back one by one.
            compare(picker.getDroplets().map(r => r.id).sort(), ["a", "b", "c"])
            // Without grouping (palette editor) the same positions stay apart.
            picker.setDroplets([{ id: "0", color: ["#ff0000"], uv: [Qt.point(0.30, 0.20)] },
                                { id: "1", color: ["#ff0000"], uv: [Qt.point(0.31, 0.21)] }], 5, false)
            compare(picker.liveDroplets().length, 2)
        }

        function test_aMemberDraggedOutOfTheGroupPopupLeavesTheGroup() {
            picker.showBrightnessSlider = true
            picker.setDroplets([{ id: "a", color: ["#ff0000"], uv: [Qt.point(0.50, 0.50)], brightness: 0.5 },
                                { id: "b", color: ["#ff0000"], uv: [Qt.point(0.51, 0.51)], brightness: 0.9 }], 2, true)
            tryCompare(picker, "transitioning", false)
            const group = picker.liveDroplets()[0]
            mouseClick(group, group.width / 2, group.height / 2)
            const popup = findChild(picker, "groupPopup")
            verify(popup.visible)
            tryCompare(popup, "scale", 1.0)
            const member = group.groupDroplets[0]
            verify(member.visible)
            // Drag the member well outside the pop-up's disc.
            mousePress(member, member.width / 2, member.height / 2)
            mouseMove(member, member.width / 2 + 20, member.height / 2)
            mouseMove(member, member.width / 2 + 140, member.height / 2)
            mouseRelease(member, member.width / 2 + 140, member.height / 2)
            verify(!popup.visible)
            // The group of two dissolved: both lights are plain droplets again.
            compare(picker.liveDroplets().length, 2)
            compare(picker.liveDroplets().filter(d => d.groupDroplets.length > 0).length, 0)
        }

        function test_groupsByDistance() {
            compare(Wheel.closeGroups([Qt.point(0.3, 0.2), Qt.point(0.31, 0.21), Qt.point(0.6, 0.7), Qt.point(0.319, 0.2)]), [[0, 1, 3]])
            compare(Wheel.closeGroups([Qt.point(0.3, 0.2), Qt.point(0.32, 0.2)]), [])
        }

        function test_groupBrightnessSpreadsOverUnsaturatedMembers() {
            const up = Wheel.spreadGroupChange([1.0, 0.5, 0.2], 0.1)
            compare(up[0], 1.0)
            fuzzyCompare(up[1], 0.5 + 0.1 + 0.1 * 1 / 2, 1e-9)
            fuzzyCompare(up[2], 0.2 + 0.15, 1e-9)
            const down = Wheel.spreadGroupChange([0.0, 0.4], -0.2)
            compare(down[0], 0.0)
            fuzzyCompare(down[1], 0.0, 1e-9)
        }

        function test_linkCurveBendsTowardsTheNearerRimAndStaysInside() {
            // A horizontal line below the centre bends downwards, a quarter of its length.
            const low = Wheel.linkCurve(Qt.point(126, 200), Qt.point(186, 200))
            fuzzyCompare(low[0].x, 146, 1e-9)
            fuzzyCompare(low[0].y, 215, 1e-9)
            fuzzyCompare(low[1].y, 215, 1e-9)
            // Close to the rim the control point stops on the circle.
            const rim = Wheel.linkCurve(Qt.point(56, 300), Qt.point(256, 300))
            for (const c of rim)
                fuzzyCompare(Math.hypot(c.x - 156, c.y - 156), 156, 1e-6)
        }

        function test_popupRim() {
            const top = Wheel.popupPosition(0)
            fuzzyCompare(top.x, 84, 1e-9)
            fuzzyCompare(top.y, 0, 1e-9)
            const right = Wheel.popupPosition(2)
            fuzzyCompare(right.x, 169, 1e-9)
            fuzzyCompare(right.y, 85, 1e-9)
        }

        function test_saveClosesAndAccepts() {
            const spy = createTemporaryObject(spyComponent, scene, { target: picker, signalName: "accept" })
            picker.setDroplets([{ id: "0", color: ["#ff0000"], uv: [Qt.point(0.3, 0.3)] }], 5, false)
            mouseClick(findChild(picker, "saveButton"))
            compare(spy.count, 1)
            compare(picker.state, "Closed")
        }
        Component { id: spyComponent; SignalSpy {} }
    }
}
