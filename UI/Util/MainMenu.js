.pragma library

// Brightness slider of the main menu while syncing: the lower half of the track covers streaming
// brightness 0 to 1, the upper half 1 to 4.
function streamingToSlider(brightness) {
    return brightness < 1 ? brightness * 0.5 : 0.5 + (brightness - 1) / 3 * 0.5
}
function sliderToStreaming(value) {
    return value < 0.5 ? value / 0.5 : ((value - 0.5) / 0.5) * 3 + 1
}

// A plate light enough for black text: HSL lightness above 0.7, or a yellow-green hue (0.14 to
// 0.25) with lightness above 0.5.
function isLightPlate(colour) {
    const l = colour.hslLightness
    const h = colour.hslHue
    return l > 0.7 || (h >= 0.14 && h <= 0.25 && l > 0.5)
}

// The five colours and positions a palette stores from the picker's droplets: each droplet's
// first colour and position, then black and the plain number 0.5 for the missing ones.
function paletteFromDroplets(droplets) {
    const colours = []
    const uvs = []
    for (let i = 0; i < 5; ++i) {
        const d = i < droplets.length ? droplets[i] : null
        colours.push(d ? d.color[0] : "#000000")
        uvs.push(d ? d.uv[0] : 0.5)
    }
    return { colours: colours, uvs: uvs }
}

// The droplets the picker opens with for a palette: one per colour, in order, up to the first
// black one, five at most.
function dropletsFromPalette(colours, uvs) {
    const droplets = []
    for (let i = 0; i < Math.min(5, colours.length); ++i) {
        if (String(colours[i]).toLowerCase() === "#000000" || String(colours[i]).toLowerCase() === "#ff000000")
            break
        droplets.push({ id: String(i), color: [colours[i]], uv: [uvs && uvs[i] !== undefined ? uvs[i] : Qt.point(0.5, 0.5)] })
    }
    return droplets
}

// Horizontal position of the mode strip for a mode (Scenes, Games, Audio, Video).
function modeStripX(mode) {
    return -472 * Math.max(0, Math.min(3, mode))
}
