import QtQuick

// Developer window: the live values of the audio analysis, painted off the GUI thread. A click
// pauses and resumes the picture.
Window {
    id: window
    width: 530
    height: 435
    minimumWidth: 530
    maximumWidth: 530
    minimumHeight: 435
    maximumHeight: 435
    title: qsTr("Audio Debug")
    visible: false

    property bool paused: false
    property bool pausedPainted: false

    Canvas {
        id: canvas
        objectName: "audioCanvas"
        anchors.fill: parent
        renderStrategy: Canvas.Threaded
        onPaint: {
            if (window.paused && window.pausedPainted)
                return
            window.pausedPainted = window.paused
            const ctx = getContext("2d")
            ctx.reset()
            ctx.fillStyle = window.paused ? Qt.rgba(0.25, 0.25, 0.25, 1) : Qt.rgba(0.15, 0.15, 0.15, 1)
            ctx.fillRect(0, 0, width, height)
            if (typeof audioDebug === "undefined" || !audioDebug)
                return
            audioDebug.beginDraw()
            const bars = []
            const texts = []
            texts.push(["Preheat:", 10, 20])
            if (audioDebug.totalPreheatDuration > 0)
                bars.push(["blue", 85, 15, (1 - audioDebug.preheatDuration / audioDebug.totalPreheatDuration) * 400, 5])
            const s = audioDebug.ultimateEnergy === 0 ? 0 : 300 / audioDebug.ultimateEnergy
            texts.push(["Current Flux:", 10, 50])
            bars.push(["green", 135, 45, audioDebug.flux * s, 5])
            texts.push(["Ultimate Energy:", 10, 80])
            bars.push(["red", 135, 75, audioDebug.ultimateEnergy * s, 5])
            const lines = [[135 + audioDebug.ultimateMaxEnergyDecayTarget * s, 60, 90], [135 + audioDebug.fluxThreshold * s, 60, 90]]
            texts.push([audioDebug.flux.toFixed(2) + " / " + audioDebug.ultimateEnergy.toFixed(2), 10, 95])
            texts.push(["Loudness L:", 10, 110])
            bars.push(["red", 100, 105, audioDebug.leftLoudness * 1000, 5])
            texts.push(["Loudness R:", 10, 125])
            bars.push(["green", 100, 120, audioDebug.rightLoudness * 1000, 5])
            texts.push(["Dual Mono:", 10, 150])
            bars.push([audioDebug.isDualMono ? "green" : "red", 100, 142, 9, 9])
            const areas = audioDebug.areaList || []
            const rects = [[10, 170, 202, 202]]
            for (const a of areas) {
                const r = [11 + a.x0 * 200, 171 + a.y0 * 200, a.width * 200, a.height * 200]
                ctx.fillStyle = Qt.rgba(1, 1, 1, a.audioBrightness)
                ctx.fillRect(r[0], r[1], r[2], r[3])
                rects.push(r)
            }
            audioDebug.endDraw()

            for (const b of bars) {
                ctx.fillStyle = b[0]
                ctx.fillRect(b[1], b[2], b[3], b[4])
            }
            ctx.strokeStyle = "white"
            ctx.lineWidth = 1
            ctx.font = "12px monospace"
            ctx.beginPath()
            for (const t of texts)
                ctx.text(t[0], t[1], t[2])
            for (const l of lines) {
                ctx.moveTo(l[0], l[1])
                ctx.lineTo(l[0], l[2])
            }
            for (const r of rects)
                ctx.rect(r[0], r[1], r[2], r[3])
            ctx.stroke()
        }
    }
    Connections {
        target: typeof audioDebug === "undefined" ? null : audioDebug
        ignoreUnknownSignals: true
        function onAreaListChanged() { canvas.requestPaint() }
        function onDataChanged() { canvas.requestPaint() }
    }
    MouseArea {
        anchors.fill: parent
        onClicked: {
            window.paused = !window.paused
            window.pausedPainted = false
            canvas.requestPaint()
        }
    }
}
