import QtQuick
import "../Fonts"
import "../Util/MainMenu.js" as Plate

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
    // Hidden while a group's pop-up shows its members.
    property bool hiddenByPopup: false
    signal selected(int idx)
    signal moved(int idx)
    signal dropped(int idx)
    signal clicked(int idx)

    width: 44
    height: 52
    visible: customEnabled && idx >= 0 && !hiddenByPopup
    z: isSelected ? 2 : 1
    transformOrigin: Item.Bottom
    scale: isSelected ? 1.0 : scaleValue
    Behavior on scale { NumberAnimation { duration: 200; easing.type: Easing.InBack; easing.overshoot: 4 } }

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
    Text {
        anchors.horizontalCenter: parent.horizontalCenter
        y: 10
        text: root.label
        color: root.on && Plate.isLightPlate(root.colorDrop) ? "#000000" : "#ffffff"
        font.family: Fonts.fontBold.zvname
        font.weight: Font.Bold
        font.pixelSize: 14
    }
    MouseArea {
        id: dragArea
        anchors.fill: parent
        drag.target: root
        drag.threshold: 0
        drag.smoothed: false
        // The tip stays on the wheel's square (2 pixels in), also while in a group's pop-up.
        drag.minimumX: root.wheelOrigin.x - root.width / 2 + 2
        drag.maximumX: root.wheelOrigin.x + (root.colorPickerImg ? root.colorPickerImg.width : 312) - root.width / 2 - 2
        drag.minimumY: root.wheelOrigin.y - root.height + 2
        drag.maximumY: root.wheelOrigin.y + (root.colorPickerImg ? root.colorPickerImg.height : 312) - root.height - 2
        onPressed: root.selected(root.idx)
        onPositionChanged: if (drag.active) root.moved(root.idx)
        onReleased: root.dropped(root.idx)
        onClicked: root.clicked(root.idx)
    }
}
