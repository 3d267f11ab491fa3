import QtQuick
import "../Fonts"
import "../Effects"

// A built-in scene card: its gradient, pictures and name; checked while it is the current scene.
Item {
    id: root
    property string label: ""
    property bool current: false
    readonly property bool customHovered: mouse.containsMouse
    readonly property string customState: state
    property bool use3ColorsGradient: true
    property bool glowEnabled: true
    property string backgroundImageSrc: "../Images/DailyUI/scenes_icons/IMG_daylightBack.png"
    property string imageSrc: "../Images/DailyUI/scenes_icons/IMG_daylightIcon.png"
    property string appBackgroundSrc: ""
    property color leftGradientColor: "#ffffff"
    property color middleGradientColor: "#ffffff"
    property color rightGradientColor: "#ffffff"
    property color selectedTextColor: "#ffffff"
    signal selected()

    width: 72
    height: 72

    readonly property bool checked: current && enabled
    state: checked ? "CurrentScene" : (!enabled ? (mouse.containsMouse ? "Hover2" : "Disabled") : (mouse.containsMouse ? "Hover" : ""))

    ITEM_MenuGlow {
        visible: root.glowEnabled && root.state === "CurrentScene"
        opacity: 0.8
        width: 250
        height: 250
        anchors.centerIn: parent
        use3ColorsGradient: root.use3ColorsGradient
    }
    Rectangle {
        anchors.fill: parent
        radius: 12
        color: "#ffffff"
        opacity: root.state === "Hover" ? 0.15 : (root.state === "Hover2" ? 0.05 : 0.1)
        Behavior on opacity { NumberAnimation { duration: 150 } }
    }
    Canvas {
        id: activeBackground
        anchors.fill: parent
        opacity: root.state === "CurrentScene" ? 1 : 0
        Behavior on opacity { NumberAnimation { duration: 150 } }
        property var colours: [root.leftGradientColor, root.middleGradientColor, root.rightGradientColor, root.use3ColorsGradient]
        onColoursChanged: requestPaint()
        onPaint: {
            const ctx = getContext("2d")
            ctx.reset()
            const g = ctx.createLinearGradient(0, 0, width, 0.2 * height)
            g.addColorStop(0, root.leftGradientColor)
            if (root.use3ColorsGradient)
                g.addColorStop(0.5, root.middleGradientColor)
            g.addColorStop(1, root.rightGradientColor)
            ctx.fillStyle = g
            ctx.beginPath()
            ctx.roundedRect(0, 0, width, height, 12, 12)
            ctx.fill()
        }
    }
    readonly property real iconOpacity: root.state === "Hover2" ? 0.25 : (root.state === "Disabled" ? 0.5 : 1)
    Image {
        visible: root.backgroundImageSrc !== ""
        x: 12
        anchors.verticalCenter: parent.verticalCenter
        width: 48
        height: 48
        source: root.backgroundImageSrc
        opacity: root.iconOpacity
        scale: root.state === "CurrentScene" ? 1.5 : (root.state === "Hover" ? 1.05 : 1)
        Behavior on scale { NumberAnimation { duration: 150 } }
    }
    Image {
        visible: root.imageSrc !== ""
        readonly property bool small: root.backgroundImageSrc !== ""
        x: small ? 21 : 12
        anchors.verticalCenter: parent.verticalCenter
        width: small ? 30 : 48
        height: width
        source: root.imageSrc
        opacity: root.iconOpacity
        scale: root.state === "CurrentScene" ? (small ? 1.27 : 1.0) : (root.state === "Hover" ? 1.05 : 1)
        Behavior on scale { NumberAnimation { duration: 150 } }
    }
    Text {
        visible: root.label !== ""
        x: 70
        anchors.verticalCenter: parent.verticalCenter
        width: root.state === "CurrentScene" ? 80 : root.width - 78
        text: root.label
        wrapMode: Text.WordWrap
        maximumLineCount: 2
        elide: Text.ElideRight
        color: root.state === "CurrentScene" ? root.selectedTextColor : "#ffffff"
        opacity: root.state === "CurrentScene" ? 1 : 0.5
        font.family: Fonts.fontBold.zvname
        font.weight: Font.Bold
        font.pixelSize: 12
        lineHeightMode: Text.FixedHeight
        lineHeight: 14
    }
    MouseArea {
        id: mouse
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: root.enabled && !root.checked ? Qt.PointingHandCursor : Qt.ArrowCursor
        onClicked: if (root.enabled && !root.checked) root.selected()
    }
}
