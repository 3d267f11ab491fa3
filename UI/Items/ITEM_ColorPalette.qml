import QtQuick

// One tile of the palette grid: a built-in palette's animated gradient, a user palette's colour
// gradient, or the tile that creates a new palette.
Item {
    id: root
    property string name: "userDefined"
    property bool current: GridView.isCurrentItem
    property color userDefinedColor1: "#000000"
    property color userDefinedColor2: "#000000"
    property color userDefinedColor3: "#000000"
    property color userDefinedColor4: "#000000"
    property color userDefinedColor5: "#000000"
    property bool createNewUserDefined: false
    readonly property bool isUserDefined: name === "userDefined"
    readonly property var builtInSprites: ({ HappyEnergetic: 1, HappyCalm: 2, MelancholicCalm: 3, MelancholicEnergic: 4, Neutral: 5 })
    signal select()
    signal edit()

    width: 68
    height: 68

    // Gradient stops by how many of the trailing colours are black. What is no colour (a stored
    // value above 255) is left out, as the lights leave it out; one such stop would leave the
    // whole square unpainted.
    function gradientStops() {
        const valid = [userDefinedColor1, userDefinedColor2, userDefinedColor3, userDefinedColor4, userDefinedColor5].filter(c => c.valid) // qmllint disable type
        const colours = valid.concat(Array(5 - valid.length).fill(Qt.rgba(0, 0, 0, 1)))
        const black = colours.map(c => Qt.colorEqual(c, "#000000")) // qmllint disable type
        if (black[1] && black[2] && black[3] && black[4]) return [[0, colours[0]], [1, colours[0]]]
        if (black[2] && black[3] && black[4]) return [[0, colours[0]], [1, colours[1]]]
        if (black[3] && black[4]) return [[0, colours[0]], [0.5, colours[1]], [1, colours[2]]]
        if (black[4]) return [[0, colours[0]], [0.33, colours[1]], [0.66, colours[2]], [1, colours[3]]]
        return colours.map((c, i) => [i * 0.25, c])
    }

    Rectangle {
        anchors.fill: parent
        radius: 8
        color: "#ffffff"
        opacity: root.createNewUserDefined ? 0 : (root.current ? 0.2 : (mouse.containsMouse ? 0.1 : 0))
    }
    Rectangle {
        id: square
        anchors.centerIn: parent
        width: 44
        height: 44
        radius: 6
        color: "#383838"
        clip: true
        visible: root.isUserDefined || root.createNewUserDefined
        Canvas {
            id: gradientCanvas
            anchors.fill: parent
            visible: !root.createNewUserDefined
            onPaint: {
                const ctx = getContext("2d")
                ctx.reset()
                ctx.beginPath()
                ctx.roundedRect(0, 0, width, height, 6, 6)
                ctx.clip()
                const g = ctx.createLinearGradient(0, height / 3, width, height)
                for (const stop of root.gradientStops())
                    g.addColorStop(stop[0], stop[1])
                ctx.fillStyle = g
                ctx.fillRect(0, 0, width, height)
            }
            Connections {
                target: root
                function onUserDefinedColor1Changed() { gradientCanvas.requestPaint() }
                function onUserDefinedColor2Changed() { gradientCanvas.requestPaint() }
                function onUserDefinedColor3Changed() { gradientCanvas.requestPaint() }
                function onUserDefinedColor4Changed() { gradientCanvas.requestPaint() }
                function onUserDefinedColor5Changed() { gradientCanvas.requestPaint() }
            }
        }
        Rectangle { visible: root.createNewUserDefined; anchors.centerIn: parent; width: 20; height: 3; color: "#ffffff" }
        Rectangle { visible: root.createNewUserDefined; anchors.centerIn: parent; width: 3; height: 20; color: "#ffffff" }
    }
    AnimatedSprite {
        anchors.centerIn: parent
        width: 44
        height: 44
        visible: !root.isUserDefined && !root.createNewUserDefined
        source: visible ? "../Images/DailyUI/audio_colorPallete/GradientAnim" + (root.builtInSprites[root.name] || 5) + ".png" : ""
        frameWidth: 88
        frameHeight: 88
        frameCount: 48
        frameRate: 10
        interpolate: true
        running: mouse.containsMouse || mouse.pressed
        onRunningChanged: if (!running) currentFrame = 0
    }
    MouseArea {
        id: mouse
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: root.select()
    }
    Rectangle {
        visible: root.isUserDefined && !root.createNewUserDefined && (mouse.containsMouse || editMouse.containsMouse)
        x: square.x + square.width - 12
        y: square.y - 8
        width: 20
        height: 20
        radius: 10
        color: "#ffffff"
        Image { anchors.centerIn: parent; width: 12; height: 12; source: "../Images/DailyUI/IMG_edit.png" }
        MouseArea {
            id: editMouse
            anchors.fill: parent
            hoverEnabled: true
            cursorShape: Qt.PointingHandCursor
            onClicked: root.edit()
        }
    }
    scale: !root.current && mouse.containsMouse ? 1.05 : 1
    Behavior on scale { NumberAnimation { duration: 80 } }
}
