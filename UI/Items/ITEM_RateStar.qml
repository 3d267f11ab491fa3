import QtQuick

// One rating star: orange when lit, dark otherwise (drawn as a path, so it needs no mask shader).
Item {
    id: root
    property bool isSelectedWrite: false
    signal clicked()
    width: 24
    height: 24

    Canvas {
        id: star
        anchors.fill: parent
        property color colour: root.isSelectedWrite ? "#ff9514" : "#1e1e1e"
        onColourChanged: requestPaint()
        onPaint: {
            const ctx = getContext("2d")
            ctx.reset()
            const cx = width / 2, cy = height / 2 + 1
            const outer = Math.min(width, height) / 2, inner = outer * 0.45
            ctx.beginPath()
            for (let i = 0; i < 10; ++i) {
                const r = i % 2 === 0 ? outer : inner
                const a = -Math.PI / 2 + i * Math.PI / 5
                const x = cx + r * Math.cos(a), y = cy + r * Math.sin(a)
                if (i === 0) ctx.moveTo(x, y); else ctx.lineTo(x, y)
            }
            ctx.closePath()
            ctx.fillStyle = colour
            ctx.fill()
        }
    }
    MouseArea {
        anchors.fill: parent
        cursorShape: Qt.PointingHandCursor
        onClicked: root.clicked()
    }
}
