import QtQuick
import WheelPixels 1.0
import "../Fonts"
import "../Effects"
import "../Util/ColorPicker.js" as Wheel
import "../Util/MainMenu.js" as Plate

// The colour-picker dialog: droplets on a colour wheel, for palettes (up to five colours) and
// for scenes (one droplet per light, with brightness and on/off).
Item {
    id: root
    property Item blurSource: null
    property bool showBrightnessSlider: false
    property bool labelIsEditable: false
    property string label: qsTr("L-PALETTE PREVIEW")
    readonly property bool labelWasEdited: internal.labelWasEdited
    signal accept()
    signal cancel()
    signal remove()
    signal colorChanged(string id, var newColor)
    signal brightnessChanged(string id, double brightess)
    signal zoneBrightnessChanged(double brightness)
    signal onOffChanged(string id, bool isOn)

    width: 352
    height: 536
    state: "Closed"
    // Created closed: hidden, with the card where the closed state keeps it.
    opacity: 0
    visible: state !== "Closed" || closeAnimation.running

    function isOpen() { return state !== "Closed" }
    function openNew() { state = "OpenNew" }
    function openEdit() { state = "OpenEdit" }
    function close() { state = "Closed" }

    QtObject {
        id: internal
        property var droplets: []       // slots; a free slot has idx -1
        property int nextDroplet: 0
        property int maxDroplet: 5
        property int selected: -1
        property bool groupingSupported: false
        property bool labelWasEdited: false
        property bool cursorSet: false
        property real groupValue: 0
        // The title's preview bar begins light enough for a black title.
        property bool lightTitleBar: false
    }
    Component { id: dropletComponent; ITEM_ColorPickerDroplet {} }

    function slot(i) {
        while (internal.droplets.length <= i) {
            const d = dropletComponent.createObject(wheelLayer, { colorPickerImg: wheel, pick: pickDroplet })
            d.selected.connect(selectDroplet)
            d.moved.connect(dropletMoved)
            d.dropped.connect(dropletDropped)
            d.clicked.connect(i => { if (internal.droplets[i].groupDroplets.length > 1) openGroup(internal.droplets[i]) })
            internal.droplets.push(d)
        }
        return internal.droplets[i]
    }
    // Of the shown droplets beside `pressed` (same parent) that lie under the point, the one
    // whose middle is nearest to it.
    function pickDroplet(pressed, x, y) {
        let best = pressed
        let bestDistance = Infinity
        for (const d of internal.droplets) {
            if (!d.visible || d.parent !== pressed.parent || x < d.x || x > d.x + d.width || y < d.y || y > d.y + d.height)
                continue
            const distance = Math.hypot(x - (d.x + d.width / 2), y - (d.y + d.height / 2))
            if (distance < bestDistance) {
                best = d
                bestDistance = distance
            }
        }
        return best
    }
    function liveDroplets() {
        return internal.droplets.filter(d => d.idx >= 0 && d.customEnabled)
    }
    function colourAt(x, y) {
        return wheelPixels.colourAt(x, y, Wheel.wheelSize, Wheel.wheelSize)
    }

    function setDroplets(aDropletList, aMaxDroplet, aGroupingSupported) {
        let next = 0
        let total = 0
        for (const record of aDropletList) {
            const uvs = record.uv || []
            const colours = record.color || []
            const common = { linkId: String(record.id), brightness: record.brightness !== undefined ? record.brightness : 0.0,
                             on: record.on !== undefined ? record.on : true, name: record.name || "",
                             archetype: record.archetype || "", rawColor: record.rawColor || "#000000" }
            total += common.brightness
            if (uvs.length > 1) {
                const master = slot(next)
                master.reset()
                Object.assign(master, { idx: next, customEnabled: false, linkId: common.linkId })
                const masterIdx = next++
                for (let j = 0; j < uvs.length; ++j)
                    placeRecordDroplet(next++, colours[j], uvs[j], common, j, masterIdx)
            } else {
                placeRecordDroplet(next++, colours[0], uvs[0], common, -1, -1)
            }
        }
        for (let i = next; i < internal.droplets.length; ++i)
            internal.droplets[i].reset()
        if (aGroupingSupported) {
            const candidates = internal.droplets.slice(0, next).filter(d => d.customEnabled)
            for (const members of Wheel.closeGroups(candidates.map(d => d.uv)))
                next = makeGroup(members.map(k => candidates[k]), next)
        }
        internal.nextDroplet = next
        internal.maxDroplet = aMaxDroplet
        internal.groupingSupported = aGroupingSupported
        internal.labelWasEdited = false
        internal.selected = -1
        internal.groupValue = aDropletList.length > 0 ? total / aDropletList.length : 0
        slider.value = internal.groupValue
        slider.visible = root.showBrightnessSlider && aDropletList.length > 0
        refreshTitle()
    }
    function placeRecordDroplet(i, colour, uv, common, gradientIdx, parentIdx) {
        const d = slot(i)
        d.reset()
        const point = uv !== undefined && uv.x !== undefined ? uv : Qt.point(0.5, 0.5)
        Object.assign(d, common)
        d.idx = i
        d.colorDrop = colour !== undefined ? colour : "#000000"
        d.uv = point
        d.gradientIdx = gradientIdx
        d.gradientParentIdx = parentIdx
        d.label = String(i + 1)
        d.placeTip(point.x * Wheel.wheelSize, point.y * Wheel.wheelSize)
    }
    // One record per light: live droplets in slot order, a group's members one by one.
    function lights() {
        const out = []
        for (const d of liveDroplets()) {
            if (d.groupDroplets.length > 0)
                d.groupDroplets.forEach(m => out.push(m))
            else
                out.push(d)
        }
        return out
    }
    function getDroplets(aDropletList) {
        const list = aDropletList || []
        const live = lights().map(d => ({ live: true, linkId: d.linkId, color: d.colorDrop, uv: d.uv,
                                          gradientIdx: d.gradientIdx, brightness: d.brightness, on: d.on,
                                          name: d.name, archetype: d.archetype, rawColor: d.rawColor }))
        for (const record of Wheel.records(live))
            list.push(record)
        return list
    }

    function setCursor(on) {
        if (on === internal.cursorSet)
            return
        internal.cursorSet = on
        if (on)
            musicConfig.setColorPickerCursor()
        else
            musicConfig.restoreCursor()
    }

    // Palette editor: a click on the usable disc adds a droplet while the limit allows.
    function addDropletAt(x, y) {
        clearSelection()
        if (groupPopup.visible) {
            groupPopup.close()
            return false
        }
        if (!internal.cursorSet || internal.nextDroplet >= internal.maxDroplet || openAnimation.running)
            return false
        const i = internal.nextDroplet
        const d = slot(i)
        d.reset()
        d.idx = i
        d.colorDrop = colourAt(x, y)
        d.uv = Qt.point(x / Wheel.wheelSize, y / Wheel.wheelSize)
        d.linkId = String(i)
        d.label = String(i + 1)
        d.placeTip(x, y)
        internal.nextDroplet = i + 1
        setCursor(false)
        refreshTitle()
        return true
    }

    // A new group droplet in slot `next` at the first member's place; the members hide.
    function makeGroup(members, next) {
        const first = members[0]
        const group = slot(next)
        group.reset()
        group.idx = next
        group.colorDrop = first.colorDrop
        group.uv = first.uv
        group.linkId = "group" + next
        group.placeTip(first.tip.x, first.tip.y)
        group.groupDroplets = members
        members.forEach(m => m.customEnabled = false)
        updateGroup(group)
        return next + 1
    }
    function updateGroup(group) {
        group.label = String(group.groupDroplets.length)
        group.on = group.groupDroplets.some(m => m.on)
        group.brightness = group.groupDroplets.reduce((sum, m) => sum + m.brightness, 0) / group.groupDroplets.length
    }
    // Two droplets dropped within 10 pixels of each other become one group.
    function groupWithNeighbour(d) {
        if (!internal.groupingSupported)
            return
        const other = liveDroplets().find(o => o !== d && Math.abs(o.tip.x - d.tip.x) <= 10 && Math.abs(o.tip.y - d.tip.y) <= 10)
        if (!other)
            return
        const target = other.groupDroplets.length > 0 ? other : null
        const incoming = d.groupDroplets.length > 0 ? d.groupDroplets : [d]
        if (target) {
            incoming.forEach(m => { m.customEnabled = false; m.colorDrop = target.colorDrop; m.uv = target.uv })
            target.groupDroplets = target.groupDroplets.concat(incoming)
            if (d.groupDroplets.length > 0) { d.groupDroplets = []; d.customEnabled = false }
            updateGroup(target)
        } else {
            const members = [other].concat(incoming)
            if (d.groupDroplets.length > 0) { d.groupDroplets = []; d.customEnabled = false }
            internal.nextDroplet = makeGroup(members, internal.nextDroplet)
        }
        clearSelection()
    }
    // The members of a clicked group spread out on the pop-up.
    function openGroup(group) {
        if (group.groupDroplets.length < 2)
            return
        for (const d of liveDroplets())
            d.hide()
        groupPopup.group = group
        groupPopup.open()
    }
    // A member dragged out of the pop-up leaves its group; a group left with one member dissolves.
    function leaveGroup(member) {
        const group = groupPopup.group
        const tip = groupPopup.mapToItem(wheel, member.tip.x, member.tip.y)
        const clamped = Wheel.clampToUsableDisc(tip.x, tip.y)
        member.parent = wheelLayer
        member.customEnabled = true
        member.placeTip(clamped.x, clamped.y)
        member.colorDrop = colourAt(clamped.x, clamped.y)
        member.uv = Qt.point(clamped.x / Wheel.wheelSize, clamped.y / Wheel.wheelSize)
        group.groupDroplets = group.groupDroplets.filter(m => m !== member)
        if (group.groupDroplets.length === 1) {
            const last = group.groupDroplets[0]
            last.customEnabled = true
            last.placeTip(group.tip.x, group.tip.y)
            group.groupDroplets = []
            group.customEnabled = false
        } else {
            updateGroup(group)
        }
        groupPopup.close()
    }

    function selectDroplet(i) {
        for (const d of internal.droplets)
            d.isSelected = d.idx === i
        internal.selected = i
        const d = internal.droplets[i]
        titleField.text = d.name
        slider.value = d.brightness
        onOffSwitch.setChecked(d.on)
    }
    function clearSelection() {
        for (const d of internal.droplets)
            d.isSelected = false
        internal.selected = -1
        titleField.text = Qt.binding(() => root.label)
        slider.value = internal.groupValue
    }
    function dropletMoved(i) {
        const d = internal.droplets[i]
        if (d.parent === groupPopup)
            return
        const tip = Wheel.clampToUsableDisc(d.tip.x, d.tip.y)
        d.placeTip(tip.x, tip.y)
        d.colorDrop = colourAt(tip.x, tip.y)
        d.uv = Qt.point(tip.x / Wheel.wheelSize, tip.y / Wheel.wheelSize)
        for (const m of d.groupDroplets) {
            m.colorDrop = d.colorDrop
            m.uv = d.uv
            if (!m.on)
                setOn(m, true)
        }
        if (d.groupDroplets.length > 0)
            updateGroup(d)
        links.requestPaint()
        // Droplets it would group with if dropped here grow (scene editor only).
        for (const o of liveDroplets()) {
            if (o !== d)
                o.highlight(internal.groupingSupported && Math.abs(o.tip.x - d.tip.x) <= 10 && Math.abs(o.tip.y - d.tip.y) <= 10)
        }
        if (!d.on) {
            setOn(d, true)
            onOffSwitch.setChecked(true)
        }
        if (!colourTimer.running)
            colourTimer.start()
    }
    function dropletDropped(i) {
        const dropped = internal.droplets[i]
        for (const o of liveDroplets())
            o.highlight(false)
        if (dropped.parent === groupPopup) {
            // Out of the pop-up's disc: the member leaves its group; inside: back to its place.
            if (Math.hypot(dropped.tip.x - 85, dropped.tip.y - 85) > 85) {
                leaveGroup(dropped)
                refreshTitle()
            } else {
                const k = groupPopup.group.groupDroplets.indexOf(dropped)
                const p = Wheel.popupPosition(k)
                dropped.placeTip(p.x, p.y)
            }
            return
        }
        colourTimer.stop()
        sendColour()
        groupWithNeighbour(internal.droplets[i])
        refreshTitle()
    }
    // The selected light's colour: all segments of a gradient light together.
    function sendColour() {
        if (internal.selected < 0)
            return
        const d = internal.droplets[internal.selected]
        const gradientColours = linkId => lights().filter(o => o.linkId === linkId).map(o => o.colorDrop)
        if (d.groupDroplets.length > 0) {
            const gradients = []
            for (const m of d.groupDroplets) {
                if (m.gradientIdx < 0)
                    root.colorChanged(m.linkId, [m.colorDrop])
                else if (gradients.indexOf(m.linkId) < 0)
                    gradients.push(m.linkId)
            }
            gradients.forEach(linkId => root.colorChanged(linkId, gradientColours(linkId)))
        } else if (d.gradientIdx >= 0) {
            root.colorChanged(d.linkId, gradientColours(d.linkId))
        } else {
            root.colorChanged(d.linkId, [d.colorDrop])
        }
    }
    // Switches a light (all segments of a gradient light) on or off, also where it sits inside a
    // group; the droplet's icon and colour follow its `on`.
    function setOn(d, on) {
        d.on = on
        for (const o of lights())
            if (d.gradientIdx >= 0 && o.linkId === d.linkId)
                o.on = on
        for (const g of liveDroplets())
            if (g.groupDroplets.length > 0)
                updateGroup(g)
        root.onOffChanged(d.linkId, on)
    }
    function applyBrightness(value) {
        if (internal.selected < 0) {
            const all = lights()
            const scaled = Wheel.scaleAll(all.map(d => d.brightness), internal.groupValue, value)
            all.forEach((d, i) => d.brightness = scaled[i])
            internal.groupValue = value
        } else {
            const d = internal.droplets[internal.selected]
            if (d.groupDroplets.length > 0) {
                const spread = Wheel.spreadGroupChange(d.groupDroplets.map(m => m.brightness), value - d.brightness)
                d.groupDroplets.forEach((m, k) => m.brightness = spread[k])
                updateGroup(d)
            } else {
                for (const o of lights())
                    if (o === d || (d.gradientIdx >= 0 && o.linkId === d.linkId))
                        o.brightness = value
            }
            const all = lights()
            internal.groupValue = all.reduce((sum, o) => sum + o.brightness, 0) / Math.max(1, all.length)
        }
    }
    function sendBrightness() {
        if (internal.selected < 0) {
            root.zoneBrightnessChanged(internal.groupValue)
            return
        }
        const d = internal.droplets[internal.selected]
        const sent = []
        for (const m of (d.groupDroplets.length > 0 ? d.groupDroplets : [d])) {
            if (sent.indexOf(m.linkId) < 0) {
                sent.push(m.linkId)
                root.brightnessChanged(m.linkId, m.brightness)
            }
        }
    }
    // Pairs of tips to link: consecutive segments of each gradient light; a hidden segment is
    // drawn from its group, and two groups are not linked.
    function linkedTips() {
        const shownFor = m => {
            if (m.customEnabled)
                return m
            return liveDroplets().find(g => g.groupDroplets.indexOf(m) >= 0) || null
        }
        const bySegment = {}
        for (const d of internal.droplets) {
            if (d.idx >= 0 && d.gradientIdx >= 0) {
                bySegment[d.linkId] = bySegment[d.linkId] || []
                bySegment[d.linkId].push(d)
            }
        }
        const pairs = []
        for (const linkId in bySegment) {
            const segments = bySegment[linkId].sort((a, b) => a.gradientIdx - b.gradientIdx)
            for (let i = 1; i < segments.length; ++i) {
                const a = shownFor(segments[i - 1])
                const b = shownFor(segments[i])
                if (!a || !b || a === b || (a.groupDroplets.length > 0 && b.groupDroplets.length > 0))
                    continue
                pairs.push([a.tip, b.tip])
            }
        }
        return pairs
    }
    function refreshTitle() {
        links.requestPaint()
        const colours = liveDroplets().map(d => d.colorDrop)
        titleGradient.stops = Wheel.titleStops(colours)
        internal.lightTitleBar = colours.length > 0 && Plate.isLightPlate(colours[0])
        titleGradient.requestPaint()
    }
    function finishDialog() {
        clearSelection()
        root.label = titleField.text
        titleField.text = Qt.binding(() => root.label)
        setCursor(false)
    }

    Timer { id: colourTimer; interval: 1000; repeat: true; triggeredOnStart: true; onTriggered: root.sendColour() }
    Timer { id: brightnessTimer; interval: 500; repeat: true; onTriggered: root.sendBrightness() }

    // The wheel's pixels, read once.
    CorvaneWheelPixels {
        id: wheelPixels
        source: "../Images/DailyUI/IMG_color_picker.png"
    }

    ITEM_BlurredSnapshot { anchors.fill: parent; blurSource: root.blurSource; active: root.visible }
    MouseArea { anchors.fill: parent; hoverEnabled: true }

    Item {
        id: cardHolder
        property real offset: 50
        anchors.centerIn: parent
        width: 352
        height: 592
        transform: Translate { y: cardHolder.offset }
        Rectangle {
            id: card
            anchors.fill: parent
            radius: 8
            color: "#1f1f1f"
            Canvas {
                id: titleGradient
                property var stops: []
                x: 0
                y: 0
                width: parent.width
                height: 56
                onPaint: {
                    const ctx = getContext("2d")
                    ctx.reset()
                    if (stops.length === 0)
                        return
                    const g = ctx.createLinearGradient(0, 0, width, 0)
                    for (const s of stops)
                        g.addColorStop(s[0], s[1])
                    ctx.fillStyle = g
                    ctx.beginPath()
                    ctx.roundedRect(0, 0, width, height, 8, 8)
                    ctx.fill()
                }
            }
            TextInput {
                id: titleField
                objectName: "titleField"
                x: 20
                y: 18
                width: parent.width - 80
                text: root.label
                maximumLength: 32
                enabled: root.labelIsEditable && internal.selected < 0
                color: internal.lightTitleBar ? "#000000" : "#ffffff"
                font.family: Fonts.fontBold.zvname
                font.weight: Font.Bold
                font.pixelSize: 12
                onActiveFocusChanged: if (activeFocus && root.state === "OpenNew" && !internal.labelWasEdited) text = ""
                onTextEdited: {
                    internal.labelWasEdited = true
                    root.label = text
                }
                onEditingFinished: focus = false
            }
            ITEM_ButtonClose {
                objectName: "closeButton"
                anchors.right: parent.right
                anchors.rightMargin: 12
                y: 16
                width: 24
                height: 24
                onClicked: { root.finishDialog(); root.close(); root.cancel() }
            }
            Image {
                id: wheel
                objectName: "wheel"
                x: 20
                // A droplet whose tip sits on the rim's top stands 52 high above it: the wheel
                // keeps that room below the title bar.
                y: titleGradient.height + 56
                width: 312
                height: 312
                source: "../Images/DailyUI/IMG_color_picker.png"
                Rectangle { anchors.fill: parent; radius: width / 2; color: "#2a2a2a"; z: -1; visible: wheel.status !== Image.Ready }
                MouseArea {
                    anchors.fill: parent
                    hoverEnabled: true
                    onPositionChanged: m => {
                        if (internal.nextDroplet >= internal.maxDroplet)
                            root.setCursor(false)
                        else
                            root.setCursor(Wheel.isInsideUsableDisc(m.x, m.y))
                    }
                    onExited: root.setCursor(false)
                    onClicked: m => root.addDropletAt(m.x, m.y)
                }
                Canvas {
                    id: links
                    objectName: "links"
                    anchors.fill: parent
                    onPaint: {
                        const ctx = getContext("2d")
                        ctx.reset()
                        ctx.strokeStyle = Qt.rgba(0.65, 0.65, 0.65, 1)
                        ctx.lineWidth = 1
                        for (const [a, b] of root.linkedTips()) {
                            const controls = Wheel.linkCurve(a, b)
                            ctx.beginPath()
                            ctx.moveTo(a.x, a.y)
                            ctx.bezierCurveTo(controls[0].x, controls[0].y, controls[1].x, controls[1].y, b.x, b.y)
                            ctx.stroke()
                        }
                    }
                }
                Item { id: wheelLayer; anchors.fill: parent }
                Rectangle {
                    id: groupPopup
                    objectName: "groupPopup"
                    property var group: null
                    width: 170
                    height: 170
                    radius: 85
                    anchors.centerIn: parent
                    color: Qt.rgba(0.5, 0.5, 0.5, 0.6)
                    border.color: "#ffffff"
                    border.width: 2
                    visible: false
                    scale: 0.1
                    function open() {
                        visible = true
                        const members = group.groupDroplets
                        for (let k = 0; k < members.length && k < 8; ++k) {
                            const m = members[k]
                            m.parent = groupPopup
                            m.customEnabled = true
                            const p = Wheel.popupPosition(k)
                            m.placeTip(p.x, p.y)
                        }
                        openGroupAnimation.restart()
                    }
                    function close() {
                        if (group) {
                            for (const m of group.groupDroplets) {
                                m.parent = wheelLayer
                                m.customEnabled = false
                            }
                        }
                        visible = false
                        scale = 0.1
                        group = null
                        for (const d of root.liveDroplets())
                            d.show()
                    }
                    NumberAnimation {
                        id: openGroupAnimation
                        target: groupPopup
                        property: "scale"
                        from: 0.1
                        to: 1.0
                        duration: 300
                        easing.type: Easing.OutBack
                        easing.overshoot: 2
                    }
                }
            }
            Column {
                x: 20
                y: wheel.y + wheel.height + 14
                width: 312
                spacing: 10
                visible: root.showBrightnessSlider
                Row {
                    spacing: 12
                    ITEM_Slider {
                        id: slider
                        objectName: "brightnessSlider"
                        width: 250
                        enabled: internal.selected < 0 || internal.droplets[internal.selected].on
                        onValueChanged: if (pressed) { root.applyBrightness(value); root.sendBrightness() }
                        onPressedChanged: {
                            if (pressed) {
                                brightnessTimer.start()
                            } else {
                                brightnessTimer.stop()
                                root.sendBrightness()
                            }
                        }
                    }
                    ITEM_Switch {
                        id: onOffSwitch
                        objectName: "onOffSwitch"
                        // One light selected: a group has no switch of its own.
                        visible: slider.visible && internal.selected >= 0
                                 && internal.droplets[internal.selected].groupDroplets.length === 0
                        onClicked: root.setOn(internal.droplets[internal.selected], checkedRead)
                    }
                }
                Text {
                    visible: root.labelIsEditable
                    width: 312
                    wrapMode: Text.WordWrap
                    text: qsTr("L-Note that you can use the Dravlen Qir mobile app for more extensive scene editing capabilities.")
                    color: "#ffffff"
                    opacity: 0.5
                    font.family: Fonts.fontRegular.zvname
                    font.pixelSize: 11
                }
            }
            Row {
                anchors.horizontalCenter: parent.horizontalCenter
                anchors.bottom: parent.bottom
                anchors.bottomMargin: 20
                spacing: 30
                ITEM_Button {
                    objectName: "saveButton"
                    text: qsTr("L-Save")
                    textSize: 14
                    enabled: internal.nextDroplet > 0 || titleField.enabled
                    onClicked: { root.finishDialog(); root.close(); root.accept() }
                }
                ITEM_Button {
                    objectName: "deleteButton"
                    visible: root.state === "OpenEdit"
                    text: qsTr("L-Delete")
                    textSize: 14
                    bgColor: "#33ffffff"
                    textColor: "#ffffff"
                    onClicked: root.remove()
                }
            }
        }
    }
    readonly property bool transitioning: openAnimation.running || closeAnimation.running
    onStateChanged: {
        if (state !== "Closed") {
            closeAnimation.stop()
            openAnimation.restart()
        } else {
            openAnimation.stop()
            // Only what shows closes: entering the first state must not flash the dialog.
            if (opacity > 0)
                closeAnimation.restart()
        }
    }
    ParallelAnimation {
        id: openAnimation
        NumberAnimation { target: root; property: "opacity"; from: 0; to: 1; duration: 325; easing.type: Easing.InOutExpo }
        NumberAnimation { target: cardHolder; property: "offset"; from: 50; to: 0; duration: 325; easing.type: Easing.InOutBack }
    }
    ParallelAnimation {
        id: closeAnimation
        NumberAnimation { target: root; property: "opacity"; to: 0; duration: 325; easing.type: Easing.InOutExpo }
        NumberAnimation { target: cardHolder; property: "offset"; to: 50; duration: 325; easing.type: Easing.InOutBack }
    }
}
