.pragma library

// Geometry and bookkeeping of the colour wheel (shown at 312 × 312; centre (156, 156); the
// usable disc has the radius 154).
const wheelSize = 312
const centre = 156
const usableRadius = 154

function distanceFromCentre(x, y) {
    return Math.hypot(x - centre, y - centre)
}

function isInsideUsableDisc(x, y) {
    return distanceFromCentre(x, y) < usableRadius
}

// A tip beyond the usable disc goes onto its rim at the same angle.
function clampToUsableDisc(x, y) {
    if (distanceFromCentre(x, y) <= usableRadius)
        return Qt.point(x, y)
    const angle = Math.atan2(y - centre, x - centre)
    return Qt.point(centre + Math.cos(angle) * usableRadius, centre + Math.sin(angle) * usableRadius)
}

// Light icons by the archetype the bridge reports for a light; any other archetype shows the
// bulb. A light that is off shows the "_l" variant; a droplet without archetype has no icon.
const lightIconFolder = "qrc:/UI/Images/DailyUI/lights_icons/"
const lightIconByArchetype = {
    "spot_bulb": "ICO_spot",
    "light_strip": "ICO_strip",
    "tv_light_strip": "ICO_strip",
    "play_bar": "ICO_playbar",
    "table_shade": "ICO_lamp",
    "floor_shade": "ICO_floorlamp"
}
const defaultLightIcon = "ICO_bulb"

function lightIcon(archetype, on) {
    if (!archetype)
        return ""
    const key = String(archetype).toLowerCase()
    const name = lightIconByArchetype.hasOwnProperty(key) ? lightIconByArchetype[key] : defaultLightIcon
    return lightIconFolder + name + (on ? "" : "_l") + ".png"
}

// All lights' brightness scaled by the ratio of the slider's new value to the previous group
// value; values above 1 are cut and the cut-off total shared equally among the lights still
// below 1.
function scaleAll(values, previousGroup, newValue) {
    const ratio = previousGroup > 0 ? newValue / previousGroup : newValue
    if (ratio === 1)
        return values.slice()
    const scaled = values.map(v => v > 0 ? v * ratio : ratio)
    let excess = 0
    for (let i = 0; i < scaled.length; ++i) {
        if (scaled[i] > 1) {
            excess += scaled[i] - 1
            scaled[i] = 1
        }
    }
    while (excess > 1e-9) {
        const below = scaled.map((v, i) => i).filter(i => scaled[i] < 1)
        if (below.length === 0)
            break
        const share = excess / below.length
        excess = 0
        for (const i of below) {
            scaled[i] += share
            if (scaled[i] > 1) {
                excess += scaled[i] - 1
                scaled[i] = 1
            }
        }
    }
    return scaled
}

// One record per light from the live droplets in slot order; the segments of a gradient light
// are gathered into the record made for their link id.
function records(droplets) {
    const out = []
    const byLink = {}
    for (const d of droplets) {
        if (!d.live)
            continue
        if (d.gradientIdx >= 0 && byLink[d.linkId] !== undefined) {
            out[byLink[d.linkId]].color.push(d.color)
            out[byLink[d.linkId]].uv.push(d.uv)
            continue
        }
        const record = { id: d.linkId, color: [d.color], uv: [d.uv], brightness: d.brightness, on: d.on,
                         name: d.name, archetype: d.archetype, rawColor: d.rawColor }
        if (d.gradientIdx >= 0)
            byLink[d.linkId] = out.length
        out.push(record)
    }
    return out
}

// Stops of the title's preview gradient: one per colour, evenly spaced.
function titleStops(colours) {
    if (colours.length === 1)
        return [[0, colours[0]], [1, colours[0]]]
    return colours.map((c, i) => [i / (colours.length - 1), c])
}

// Droplets (indexes into `uvs`) whose positions differ by less than 0.02 in both coordinates,
// gathered into groups of two or more, each in slot order.
function closeGroups(uvs) {
    const taken = uvs.map(() => false)
    const groups = []
    for (let i = 0; i < uvs.length; ++i) {
        if (taken[i] || !uvs[i])
            continue
        const members = [i]
        for (let j = i + 1; j < uvs.length; ++j) {
            if (!taken[j] && uvs[j] && Math.abs(uvs[i].x - uvs[j].x) < 0.02 && Math.abs(uvs[i].y - uvs[j].y) < 0.02)
                members.push(j)
        }
        if (members.length > 1) {
            members.forEach(m => taken[m] = true)
            groups.push(members)
        }
    }
    return groups
}

// A group's brightness change d spread over its members that are not saturated: each gets
// d + d × s / (n − s), s counting the members already at 1 (d > 0) or at 0 (d < 0).
function spreadGroupChange(values, d) {
    const n = values.length
    const saturated = values.filter(v => d > 0 ? v >= 1 : v <= 0).length
    if (saturated >= n)
        return values.slice()
    const step = d + d * saturated / (n - saturated)
    return values.map(v => (d > 0 ? v >= 1 : v <= 0) ? v : Math.max(0, Math.min(1, v + step)))
}

// Where member k of an open group sits on the pop-up's rim (tips, in the 170-pixel pop-up).
function popupPosition(k) {
    let a = Math.PI / 2 - k * Math.PI / 4
    while (a < 0)
        a += 2 * Math.PI
    return Qt.point(85 + 85 * Math.cos(a) - 1, 85 - 85 * Math.sin(a))
}

// The curve between two segments of a gradient light: a cubic Bézier whose control points start
// at one and two thirds of the line and move a quarter of its length along the perpendicular,
// towards the side where the perpendicular meets the wheel's circle (radius 156) nearer; a control
// point beyond the circle is replaced by that meeting point.
function linkCurve(p0, p1) {
    const dx = p1.x - p0.x
    const dy = p1.y - p0.y
    const length = Math.hypot(dx, dy)
    if (length === 0)
        return [Qt.point(p0.x, p0.y), Qt.point(p1.x, p1.y)]
    const nx = -dy / length
    const ny = dx / length
    const controls = []
    for (const t of [1 / 3, 2 / 3]) {
        const bx = p0.x + dx * t
        const by = p0.y + dy * t
        // Where the perpendicular through (bx, by) meets the circle, on both sides.
        const ox = bx - centre, oy = by - centre
        const b = ox * nx + oy * ny
        const c = ox * ox + oy * oy - centre * centre
        const disc = Math.sqrt(Math.max(0, b * b - c))
        const sPlus = -b + disc
        const sMinus = -b - disc
        const s = Math.abs(sPlus) <= Math.abs(sMinus) ? sPlus : sMinus
        const direction = s >= 0 ? 1 : -1
        const offset = length / 4
        if (offset > Math.abs(s))
            controls.push(Qt.point(bx + nx * s, by + ny * s))
        else
            controls.push(Qt.point(bx + nx * offset * direction, by + ny * offset * direction))
    }
    return controls
}
