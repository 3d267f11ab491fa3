import QtQuick
import "../Fonts"
import "../Util/MainMenu.js" as Plate
import "../Util/ColorPicker.js" as Wheel

// One droplet on the colour wheel; its position is its tip (bottom centre).
Item {
    id: root
    property Item colorPickerImg: null
    property color colorDrop: "#000000"
    readonly property color colorDropDisplay: on ? colorDrop : "#000000"
    property point uv: Qt.point(0.5, 0.5)
    property int gradientParentIdx: -1
    property var groupDroplets: []
    property int gradientIdx: -1
    property string linkId: "0"
    property string label: "0"
    property real brightness: 0.5
    property int idx: -1
    property string name
    property bool isSelected: false
    property string icon
    property bool on: true
    property string archetype
    property color rawColor: "#000000"
    property bool customEnabled: true
    property real scaleValue: 0.9
    // Set once the closing animation of hide() has ended (a group's pop-up shows its members).
    property bool hiddenByPopup: false
    readonly property bool openingOrClosing: openTransition.running || closeTransition.running
    signal selected(int idx)
    signal moved(int idx)
    signal dropped(int idx)
    signal clicked(int idx)
    // The droplet a press at a point of this one takes (the picker's choice among the droplets
    // lying over each other there); this one when the picker does not choose.
    property var pick: null

    width: 44
    height: 52
    visible: customEnabled && idx >= 0 && !hiddenByPopup
    z: isSelected ? 2 : 1
    transformOrigin: Item.Bottom
    scale: scaleValue

    onArchetypeChanged: icon = Wheel.lightIcon(archetype, on)
    onOnChanged: icon = Wheel.lightIcon(archetype, on)
    onIsSelectedChanged: {
        if (state !== "closed")
            state = isSelected ? "selected" : ""
    }

    // Shrinks the droplet, then hides it.
    function hide() {
        if (hiddenByPopup || state === "closed")
            return
        state = "closed"
    }
    function show() {
        hiddenByPopup = false
        if (state === "closed")
            state = isSelected ? "selected" : "opened"
    }
    // Grows a droplet that another one would group with if dropped now.
    function highlight(value) {
        if (state === "closed" || isSelected)
            return
        if (value)
            state = "highlighted"
        else if (state === "highlighted")
            state = ""
    }
    function isHighlighted() { return state === "highlighted" }

    states: [
        State { name: "selected"; PropertyChanges { target: root; scale: 1.0 } },
        State { name: "opened"; PropertyChanges { target: root; scale: 0.9 } },
        State { name: "closed"; PropertyChanges { target: root; scale: 0.2 } },
        State { name: "highlighted"; PropertyChanges { target: root; scale: 1.2 } }
    ]
    transitions: [
        Transition {
            id: closeTransition
            to: "closed"
            SequentialAnimation {
                NumberAnimation { property: "scale"; duration: 200; easing.type: Easing.InBack; easing.overshoot: 2 }
                ScriptAction { script: root.hiddenByPopup = true } // qmllint disable type
            }
        },
        Transition {
            id: openTransition
            from: "closed"
            NumberAnimation { property: "scale"; duration: 200; easing.type: Easing.OutBack; easing.overshoot: 2 }
        },
        Transition {
            NumberAnimation { property: "scale"; duration: 200; easing.type: Easing.InBack; easing.overshoot: 4 }
        }
    ]

    readonly property point wheelOrigin: parent && colorPickerImg && parent !== colorPickerImg
                                         ? parent.mapFromItem(colorPickerImg, 0, 0) : Qt.point(0, 0)
    // The tip in the parent's coordinates.
    readonly property point tip: Qt.point(x + width / 2, y + height)
    function placeTip(px, py) {
        x = px - width / 2
        y = py - height
    }
    function reset() {
        colorDrop = "#000000"; uv = Qt.point(0.5, 0.5); gradientParentIdx = -1; groupDroplets = []
        gradientIdx = -1; linkId = "0"; label = "0"; brightness = 0.5; idx = -1; name = ""
        isSelected = false; icon = ""; on = true; archetype = ""; rawColor = "#000000"
        customEnabled = true; scaleValue = 0.9; state = ""; hiddenByPopup = false
    }

    Canvas {
        id: shape
        anchors.fill: parent
        property color fill: root.colorDropDisplay
        onFillChanged: requestPaint()
        onPaint: {
            const ctx = getContext("2d")
            ctx.reset()
            const r = width / 2 - 2
            ctx.beginPath()
            ctx.moveTo(width / 2, height - 1)
            ctx.bezierCurveTo(width / 2 - r * 0.6, height - 12, 2, r + 12, 2, r + 2)
            ctx.arc(width / 2, r + 2, r, Math.PI, 0, false)
            ctx.bezierCurveTo(width - 2, r + 12, width / 2 + r * 0.6, height - 12, width / 2, height - 1)
            ctx.closePath()
            ctx.fillStyle = fill
            ctx.fill()
            ctx.lineWidth = 2
            ctx.strokeStyle = "#ffffff"
            ctx.stroke()
        }
    }
    Image {
        objectName: "lightIcon"
        anchors.horizontalCenter: parent.horizontalCenter
        y: 22 - height / 2
        width: 24
        height: 24
        visible: root.icon !== ""
        source: root.icon
        sourceSize.width: 48
        sourceSize.height: 48
        smooth: true
    }
    Text {
        anchors.horizontalCenter: parent.horizontalCenter
        y: 10
        visible: root.icon === ""
        text: root.label
        color: root.on && Plate.isLightPlate(root.colorDrop) ? "#000000" : "#ffffff"
        font.family: Fonts.fontBold.zvname
        font.weight: Font.Bold
        font.pixelSize: 14
    }
    MouseArea {
        id: dragArea
        objectName: "dragArea"
        // The droplet this press moves: droplets of close colours lie over each other, and the
        // one whose middle is nearest the press is taken, so that each can be reached.
        property var taken: root
        anchors.fill: parent
        enabled: !root.openingOrClosing
        drag.target: taken
        drag.threshold: 0
        drag.smoothed: false
        // The tip stays on the wheel's square (2 pixels in), also while in a group's pop-up.
        drag.minimumX: root.wheelOrigin.x - root.width / 2 + 2
        drag.maximumX: root.wheelOrigin.x + (root.colorPickerImg ? root.colorPickerImg.width : 312) - root.width / 2 - 2
        drag.minimumY: root.wheelOrigin.y - root.height + 2
        drag.maximumY: root.wheelOrigin.y + (root.colorPickerImg ? root.colorPickerImg.height : 312) - root.height - 2
        onPressed: m => {
            const point = mapToItem(root.parent, m.x, m.y)
            taken = root.pick ? root.pick(root, point.x, point.y) : root
            taken.selected(taken.idx)
        }
        onPositionChanged: if (drag.active) taken.moved(taken.idx)
        onReleased: taken.dropped(taken.idx)
        onClicked: taken.clicked(taken.idx)
    }
}
