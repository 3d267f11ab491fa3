.pragma library

// Where the display tiles of the display panel go: the displays' bounding box scaled into the
// drawing area (width - 20 by height - 20, from (10, yOffset)) and centred, with a 2-pixel gap.
function layout(displays, listWidth, listHeight, yOffset) {
    const areaWidth = listWidth - 20
    const areaHeight = listHeight - 20
    let minX = 999999, minY = 999999, maxX = -999999, maxY = -999999
    for (const d of displays) {
        minX = Math.min(minX, d.x)
        minY = Math.min(minY, d.y)
        maxX = Math.max(maxX, d.x + d.width)
        maxY = Math.max(maxY, d.y + d.height)
    }
    const boxWidth = maxX - minX
    const boxHeight = maxY - minY
    if (displays.length === 0 || boxWidth <= 0 || boxHeight <= 0)
        return { scale: 0, tiles: [] }
    const scale = Math.min(areaWidth / boxWidth, areaHeight / boxHeight)
    const originX = 10 - minX * scale + (areaWidth - boxWidth * scale) / 2
    const originY = yOffset - minY * scale + (areaHeight - boxHeight * scale) / 2
    return {
        scale: scale,
        tiles: displays.map(d => ({ x: d.x * scale + originX + 2, y: d.y * scale + originY + 2,
                                    width: d.width * scale - 4, height: d.height * scale - 4 }))
    }
}

// The wireless-display delay label: one slider step is one frame at 60 Hz.
function delayMilliseconds(step) {
    return Math.ceil(step * 16.66666)
}
