.pragma library

// Size and scale maths of the main window. Every page is designed 720 high; the content scale is
// the window height / 720 and the width follows from the design width of the page shown.

const designHeight = 720
const designWidths = [472, 1004, 1218]   // main menu, settings, onboarding and help
const minimumHeight = 482
const maximumHeight = 1440

// Layout class of a page index of the window's stack: 0 main menu, 1 settings, 2 the rest.
function layoutClass(pageIndex) {
    return pageIndex === 0 ? 0 : (pageIndex === 1 ? 1 : 2)
}

// The page the window shows; the first rule that holds wins.
function pageIndex(connectToNewBridge, showHelp, onboardingStep, openSettings) {
    if (connectToNewBridge)
        return 1
    if (showHelp)
        return 3
    if (onboardingStep >= 0)
        return 2
    if (openSettings)
        return 1
    return 0
}

function clampHeight(height, osScale) {
    return Math.min(Math.max(height, minimumHeight * osScale), maximumHeight * osScale)
}

function currentWidths(scale) {
    return designWidths.map(w => Math.round(scale * w))
}

// Geometry for a requested height (native resizes, page changes): w is the window now
// {x, y}, screen {height, diffX, diffY, xDir, yDir}.
function sizeForHeight(requestedHeight, layout, osScale, w, screen) {
    let h = clampHeight(requestedHeight, osScale)
    const heightUnadjusted = h
    const widthUnadjusted = Math.round(h / designHeight * designWidths[layout])
    if (h > screen.height)
        h = screen.height
    let y = w.y
    if (screen.diffY !== 0)
        y += Math.sign(screen.yDir) * h / 15
    const scale = h / designHeight
    const widths = currentWidths(scale)
    const width = widths[layout]
    let x = w.x
    if (screen.diffX !== 0)
        x += Math.sign(screen.xDir) * width / 10
    return { x: x, y: y, width: width, height: h, scale: scale, widths: widths,
             widthUnadjusted: widthUnadjusted, heightUnadjusted: heightUnadjusted }
}

// Geometry after a grip drag of (dx, dy); moveX / moveY keep the opposite corner in place.
// w is the window now {x, y, width, height}, screen {height, devicePixelRatio}.
function sizeForGrip(dx, dy, moveX, moveY, layout, osScale, w, screen) {
    const length = Math.round((dx + dy) / 2)
    let h = Math.round(w.height + (designWidths[0] / designHeight) * length)
    h = clampHeight(h, osScale)
    const heightUnadjusted = h
    const widthUnadjusted = Math.round(h / designHeight * designWidths[layout])
    const ratio = screen.devicePixelRatio > 0 ? screen.devicePixelRatio : 1
    if (h * ratio > screen.height)
        h = screen.height / ratio
    const scale = h / designHeight
    const widths = currentWidths(scale)
    const width = widths[layout]
    return { x: moveX ? w.x - (width - w.width) : w.x,
             y: moveY ? w.y - (h - w.height) : w.y,
             width: width, height: h, scale: scale, widths: widths, appScale: scale / osScale,
             widthUnadjusted: widthUnadjusted, heightUnadjusted: heightUnadjusted }
}

// The displacement a corner grip passes on: only diagonal movement along its own corner.
function gripDisplacement(corner, dx, dy) {
    const sameSign = (dx >= 0) === (dy >= 0)
    if (sameSign) {
        if (corner === "BottomRight") return { dx: dx, dy: dy }
        if (corner === "TopLeft") return { dx: -dx, dy: -dy }
    } else {
        if (corner === "BottomLeft") return { dx: -dx, dy: dy }
        if (corner === "TopRight") return { dx: dx, dy: -dy }
    }
    return null
}

// Size and content scale of the 350 × 350 splash for the stored application scale and the
// screen: {size, scale}.
function splashGeometry(appScale, screenHeight, devicePixelRatio) {
    if (appScale === 1 && devicePixelRatio === 1) {
        if (screenHeight <= 720)
            return { size: 234, scale: 0.67 }
        if (screenHeight >= 2160)
            return { size: 700, scale: 2.0 }
        if (screenHeight >= 1440)
            return { size: Math.floor(350 * 1.33), scale: 1.33 }
        return { size: 350, scale: 1 }
    }
    let s = appScale
    if (720 * s > screenHeight)
        s = screenHeight / 720
    return { size: Math.floor(350 * s), scale: s }
}

// Geometry of the 350 × 380 update prompt for a requested height.
function updatePromptForHeight(requestedHeight, osScale, w, screen) {
    let h = Math.min(Math.max(requestedHeight, 254 * osScale), 760 * osScale)
    const widthUnadjusted = Math.round(h / 380 * 350)
    const heightUnadjusted = h
    if (h > screen.height)
        h = screen.height
    let y = w.y
    if (screen.diffY !== 0)
        y += Math.sign(screen.yDir) * h / 15
    const width = Math.round(h / 380 * 350)
    let x = w.x
    if (screen.diffX !== 0)
        x += Math.sign(screen.xDir) * width / 10
    return { x: x, y: y, width: width, height: h, scale: h / 380,
             widthUnadjusted: widthUnadjusted, heightUnadjusted: heightUnadjusted }
}

// The unit of "last checked … ago" for a number of minutes: {unit, count, plural}; the plural is
// chosen on the unrounded quotient.
function timeSinceCheck(minutes) {
    const units = [["min", 1, 60], ["hr", 60, 1440], ["day", 1440, 43200], ["month", 43200, 525600], ["year", 525600, Infinity]]
    for (const [unit, size, limit] of units) {
        if (minutes < limit) {
            const quotient = minutes / size
            return { unit: unit, count: Math.floor(quotient), plural: quotient >= 2 }
        }
    }
    return { unit: "year", count: Math.floor(minutes / 525600), plural: true }
}
