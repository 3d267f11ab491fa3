import QtQuick
import "../Fonts"
import "../Effects"

// The pill button of every screen: bold label of at most two lines on a rounded background.
Item {
    id: root
    property string bgColor: "#ffffff"
    property string text: "Button"
    property string textColor: "#000000"
    property int textSize: 16
    property int maxWidth: 1000
    property int horizontalPadding: 40
    property int wordWrap: Text.WordWrap
    readonly property real labelWidth: label.width
    readonly property bool hovered: mouse.containsMouse
    readonly property bool pressed: mouse.pressed
    signal clicked()

    width: label.width + horizontalPadding
    height: label.height + 20

    ZVDropShadowGB {
        id: shadow
        anchors.fill: background
        source: background
        verticalOffset: 5
        radius: 20
        color: "#80000000"
        opacity: root.enabled ? 1 : 0.1
        Behavior on opacity { NumberAnimation { duration: 60; easing.type: Easing.InOutQuad } }
    }
    Rectangle {
        id: background
        anchors.fill: parent
        radius: height / 2
        color: root.bgColor
        opacity: root.enabled ? 1 : 0.3
        Behavior on opacity { NumberAnimation { duration: 60; easing.type: Easing.InOutQuad } }
    }
    Text {
        id: label
        anchors.centerIn: parent
        width: Math.min(implicitWidth, root.maxWidth)
        text: root.text
        color: root.textColor
        font.family: Fonts.fontBold.zvname
        font.weight: Font.Bold
        font.pixelSize: root.textSize
        lineHeightMode: Text.FixedHeight
        lineHeight: root.textSize
        wrapMode: root.wordWrap
        maximumLineCount: 2
        elide: Text.ElideRight
        horizontalAlignment: Text.AlignHCenter
        opacity: root.enabled ? 1 : 0.7
    }
    MouseArea {
        id: mouse
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: root.enabled ? Qt.PointingHandCursor : Qt.ArrowCursor
        onClicked: root.clicked()
    }
    scale: root.enabled && mouse.containsMouse && !mouse.pressed ? 1.05 : 1
    Behavior on scale { NumberAnimation { duration: 60; easing.type: Easing.InOutQuad } }
}
