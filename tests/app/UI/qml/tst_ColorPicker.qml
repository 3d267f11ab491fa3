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
            // Enter the disc from outside: the pointer may still rest where the last test left it.
            mouseMove(wheel, 0, 0)
            mouseMove(wheel, 156, 60)
            mouseClick(wheel, 156, 60)
            compare(picker.getDroplets().length, 1)
            // One pixel inside the rim (155 from the centre) adds nothing.
            mouseMove(wheel, 156 + 155, 156)
            mouseClick(wheel, 156 + 155, 156)
            compare(picker.getDroplets().length, 1)
            compare(musicConfig.cursorSets, musicConfig.cursorRestores)
        }

        // A droplet takes the wheel picture's colour where it is added, on whatever scene graph
        // draws the window (here offscreen).
        function test_aDropletTakesTheWheelsColour_data() {
            return [
                { tag: "top, blue-violet", x: 156, y: 20, hue: 0.75 },
                { tag: "right, red", x: 290, y: 156, hue: 0.0 },
                { tag: "bottom, yellow-green", x: 156, y: 290, hue: 0.25 }
            ]
        }
        function test_aDropletTakesTheWheelsColour(data) {
            const wheel = findChild(picker, "wheel")
            tryCompare(picker, "transitioning", false)
            mouseMove(wheel, 156, 156)
            mouseMove(wheel, data.x, data.y)
            mouseClick(wheel, data.x, data.y)
            const records = picker.getDroplets()
            compare(records.length, 1)
            const colour = records[0].color[0]
            const hueDistance = Math.abs(colour.hsvHue - data.hue)
            verify(Math.min(hueDistance, 1 - hueDistance) < 0.03, "hue of " + colour)
            verify(colour.hsvSaturation > 0.8, "saturation of " + colour)
            verify(colour.hsvValue > 0.95, "value of " + colour)
        }

        // The title stays legible over its preview bar: black where the bar begins light.
        function test_theTitleIsBlackWhereThePreviewBeginsLight_data() {
            return [
                { tag: "warm white first", colours: ["#ffe0b0", "#1020ff"], title: "#000000" },
                { tag: "red first", colours: ["#ff1211", "#ffe0b0"], title: "#ffffff" },
                { tag: "no droplet", colours: [], title: "#ffffff" }
            ]
        }
        function test_theTitleIsBlackWhereThePreviewBeginsLight(data) {
            picker.setDroplets(data.colours.map((c, i) => ({ id: String(i), color: [c], uv: [Qt.point(0.3 + i * 0.2, 0.5)] })), 5, false)
            const title = findChild(picker, "titleField")
            verify(Qt.colorEqual(title.color, data.title), "title " + title.color)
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

        function test_lightIconByArchetype_data() {
            const folder = "qrc:/UI/Images/DailyUI/lights_icons/"
            return [
                { tag: "no archetype, no icon", archetype: "", on: true, icon: "" },
                { tag: "spot", archetype: "spot_bulb", on: true, icon: folder + "ICO_spot.png" },
                { tag: "strip", archetype: "light_strip", on: true, icon: folder + "ICO_strip.png" },
                { tag: "TV strip shares the strip", archetype: "tv_light_strip", on: true, icon: folder + "ICO_strip.png" },
                { tag: "play bar", archetype: "play_bar", on: true, icon: folder + "ICO_playbar.png" },
                { tag: "table lamp", archetype: "table_shade", on: true, icon: folder + "ICO_lamp.png" },
                { tag: "floor lamp", archetype: "floor_shade", on: true, icon: folder + "ICO_floorlamp.png" },
                { tag: "classic bulb", archetype: "classic_bulb", on: true, icon: folder + "ICO_bulb.png" },
                { tag: "unknown model", archetype: "ceiling_tube", on: true, icon: folder + "ICO_bulb.png" },
                { tag: "not a table key", archetype: "hasOwnProperty", on: true, icon: folder + "ICO_bulb.png" },
                { tag: "upper case", archetype: "PLAY_BAR", on: true, icon: folder + "ICO_playbar.png" },
                { tag: "off", archetype: "spot_bulb", on: false, icon: folder + "ICO_spot_l.png" },
                { tag: "unknown and off", archetype: "ceiling_tube", on: false, icon: folder + "ICO_bulb_l.png" }
            ]
        }
        function test_lightIconByArchetype(data) {
            const icon = Wheel.lightIcon(data.archetype, data.on)
            compare(icon, data.icon)
            // Every icon of the table exists in the resources.
            if (icon !== "") {
                const image = createTemporaryObject(imageComponent, scene, { source: icon })
                tryCompare(image, "status", Image.Ready)
            }
        }

        function test_dropletsShowTheirLightIconAndFollowOnOff() {
            picker.showBrightnessSlider = true
            picker.setDroplets([{ id: "bar", color: ["#ff0000"], uv: [Qt.point(0.3, 0.3)], brightness: 0.5, archetype: "play_bar", on: false },
                                { id: "strip", color: ["#00ff00", "#0000ff"], uv: [Qt.point(0.6, 0.6), Qt.point(0.7, 0.5)],
                                  brightness: 0.8, archetype: "tv_light_strip" }], 2, true)
            const shown = picker.liveDroplets()
            compare(shown.length, 3)
            const bar = shown[0]
            verify(bar.icon.endsWith("/ICO_playbar_l.png"))
            verify(findChild(bar, "lightIcon").visible)
            shown.slice(1).forEach(d => verify(d.icon.endsWith("/ICO_strip.png")))
            // Switching the strip off changes the icon of every segment.
            picker.setOn(shown[1], false)
            shown.slice(1).forEach(d => verify(d.icon.endsWith("/ICO_strip_l.png")))
            picker.setOn(bar, true)
            verify(bar.icon.endsWith("/ICO_playbar.png"))
            // Palette droplets have no archetype: they show their number, and a reused slot drops
            // the icon it had.
            picker.setDroplets([{ id: "0", color: ["#ff0000"], uv: [Qt.point(0.3, 0.3)] }], 5, false)
            compare(bar.icon, "")
            verify(!findChild(bar, "lightIcon").visible)
        }

        function test_aGroupMemberDraggedWhileOffIsSwitchedOn() {
            picker.showBrightnessSlider = true
            picker.setDroplets([{ id: "a", color: ["#ff0000"], uv: [Qt.point(0.50, 0.50)], brightness: 0.5, archetype: "spot_bulb", on: false },
                                { id: "b", color: ["#ff0000"], uv: [Qt.point(0.51, 0.51)], brightness: 0.9, archetype: "spot_bulb", on: false }], 2, true)
            tryCompare(picker, "transitioning", false)
            onOffSpy.clear()
            const group = picker.liveDroplets()[0]
            verify(!group.on)
            const onOff = findChild(picker, "onOffSwitch")
            picker.selectDroplet(group.idx)
            verify(!onOff.visible)  // a group is not one light
            picker.selectDroplet(group.groupDroplets[0].idx)
            verify(onOff.visible)
            picker.clearSelection()
            verify(!onOff.visible)
            mousePress(group, group.width / 2, group.height / 2)
            mouseMove(group, group.width / 2 + 5, group.height / 2)
            mouseMove(group, group.width / 2 + 30, group.height / 2)
            mouseRelease(group, group.width / 2 + 30, group.height / 2)
            compare(onOffSpy.count, 2)
            verify(group.on)
            group.groupDroplets.forEach(m => { verify(m.on); verify(m.icon.endsWith("/ICO_spot.png")) })
        }

        function test_dropletStates() {
            const d = createTemporaryObject(dropletComponent, scene, { idx: 0 })
            compare(d.scale, 0.9)
            verify(d.visible)
            // Highlighted grows to 1.2, and back.
            d.highlight(true)
            verify(d.isHighlighted())
            tryCompare(d, "scale", 1.2)
            d.highlight(false)
            verify(!d.isHighlighted())
            tryCompare(d, "scale", 0.9)
            // Selected is 1.0 and a selected droplet is not highlighted.
            d.isSelected = true
            compare(d.state, "selected")
            tryCompare(d, "scale", 1.0)
            d.highlight(true)
            verify(!d.isHighlighted())
            d.isSelected = false
            tryCompare(d, "scale", 0.9)
            // Closing shrinks to 0.2 with the drag area off, then hides the droplet.
            d.hide()
            compare(d.state, "closed")
            verify(d.openingOrClosing)
            verify(!findChild(d, "dragArea").enabled)
            verify(d.visible)
            tryCompare(d, "visible", false)
            compare(d.scale, 0.2)
            tryCompare(d, "openingOrClosing", false)
            verify(findChild(d, "dragArea").enabled)
            // Opening shows it at once and grows it back to 0.9.
            d.show()
            verify(d.visible)
            compare(d.state, "opened")
            verify(d.openingOrClosing)
            tryCompare(d, "openingOrClosing", false)
            compare(d.scale, 0.9)
            // Reset returns to the empty state.
            d.highlight(true)
            d.reset()
            compare(d.state, "")
        }

        function test_showDuringClosingKeepsTheDropletVisible() {
            const d = createTemporaryObject(dropletComponent, scene, { idx: 0 })
            d.hide()
            d.show()
            tryCompare(d, "openingOrClosing", false)
            verify(d.visible)
            compare(d.scale, 0.9)
        }

        function test_dropletsCloseForTheGroupPopupAndReopen() {
            picker.showBrightnessSlider = true
            picker.setDroplets([{ id: "a", color: ["#ff0000"], uv: [Qt.point(0.50, 0.50)], brightness: 0.5 },
                                { id: "b", color: ["#ff0000"], uv: [Qt.point(0.51, 0.51)], brightness: 0.9 },
                                { id: "c", color: ["#0000ff"], uv: [Qt.point(0.20, 0.50)], brightness: 0.4 }], 3, true)
            tryCompare(picker, "transitioning", false)
            const live = picker.liveDroplets()
            const group = live.find(d => d.groupDroplets.length > 0)
            const other = live.find(d => d !== group)
            mouseClick(group, group.width / 2, group.height / 2)
            live.forEach(d => compare(d.state, "closed"))
            tryCompare(other, "visible", false)
            tryCompare(group, "visible", false)
            group.groupDroplets.forEach(m => verify(m.visible))
            // A click on the wheel closes the pop-up; the droplets open again.
            const wheel = findChild(picker, "wheel")
            mouseClick(wheel, 20, 20)
            verify(!findChild(picker, "groupPopup").visible)
            live.forEach(d => { verify(d.visible); compare(d.state, "opened") })
            tryCompare(other, "scale", 0.9)
        }

        function test_aNearDropletIsHighlightedWhileDraggingAndGroupsOnRelease() {
            picker.showBrightnessSlider = true
            // 0.025 apart: not grouped on opening (0.02), but within 10 pixels (7.8).
            picker.setDroplets([{ id: "a", color: ["#ff0000"], uv: [Qt.point(0.500, 0.30)], brightness: 0.5 },
                                { id: "b", color: ["#ff0000"], uv: [Qt.point(0.525, 0.30)], brightness: 0.9 }], 2, true)
            tryCompare(picker, "transitioning", false)
            const [a, b] = picker.liveDroplets()
            // Press a's left edge (b covers its middle); moves are given in the scene's coordinates.
            const p = a.mapToItem(scene, 3, a.height / 2)
            mousePress(scene, p.x, p.y)
            mouseMove(scene, p.x + 1, p.y)
            mouseMove(scene, p.x + 2, p.y)
            verify(a.isSelected)
            verify(b.isHighlighted())
            tryCompare(b, "scale", 1.2)
            // Far away: no longer highlighted.
            mouseMove(scene, p.x - 60, p.y)
            verify(!b.isHighlighted())
            tryCompare(b, "scale", 0.9)
            mouseMove(scene, p.x + 2, p.y)
            verify(b.isHighlighted())
            mouseRelease(scene, p.x + 2, p.y)
            verify(!b.isHighlighted())
            const live = picker.liveDroplets()
            compare(live.length, 1)
            compare(live[0].groupDroplets.length, 2)
        }

        function test_saveClosesAndAccepts() {
            const spy = createTemporaryObject(spyComponent, scene, { target: picker, signalName: "accept" })
            picker.setDroplets([{ id: "0", color: ["#ff0000"], uv: [Qt.point(0.3, 0.3)] }], 5, false)
            mouseClick(findChild(picker, "saveButton"))
            compare(spy.count, 1)
            compare(picker.state, "Closed")
        }
        // A picker made closed never shows itself, not even for the length of a close animation;
        // one that was open still fades out.
        function test_createdClosedStaysHidden() {
            const fresh = createTemporaryObject(pickerComponent, scene)
            verify(!fresh.visible)
            verify(!fresh.transitioning)
            compare(fresh.opacity, 0)
            wait(100)
            verify(!fresh.visible)
            fresh.openNew()
            verify(fresh.visible)
            tryCompare(fresh, "transitioning", false)
            compare(fresh.opacity, 1)
            fresh.close()
            verify(fresh.visible)
            verify(fresh.transitioning)
            tryCompare(fresh, "visible", false)
            compare(fresh.opacity, 0)
        }

        Component { id: spyComponent; SignalSpy {} }
        Component { id: imageComponent; Image {} }
        Component { id: pickerComponent; ITEM_ColorPicker {} }
        SignalSpy { id: onOffSpy; target: picker; signalName: "onOffChanged" }
        Component { id: dropletComponent; ITEM_ColorPickerDroplet {} }
    }
}
