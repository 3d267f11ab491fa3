import QtQuick
import "../Fonts"

// One known bridge on the bridge screen; the current bridge does not react.
Item {
    id: root
    property string name
    property bool current: false
    signal selected()

    width: 168
    height: 60
    scale: !current && mouse.containsMouse ? 1.05 : 1
    Behavior on scale { NumberAnimation { duration: 60 } }

    Rectangle {
        anchors.fill: parent
        radius: 4
        color: "#ffffff"
        opacity: root.current ? 0.22 : (mouse.containsMouse ? 0.12 : 0.08)
    }
    Column {
        x: 16
        anchors.verticalCenter: parent.verticalCenter
        width: root.width - 32
        Text {
            width: parent.width
            text: root.name
            textFormat: Text.PlainText
            elide: Text.ElideRight
            color: "#ffffff"
            font.family: Fonts.fontBold.zvname
            font.weight: Font.Bold
            font.pixelSize: 12
        }
        Text {
            visible: root.current
            text: qsTr("L-Current bridge")
            color: "#ffffff"
            opacity: 0.5
            font.family: Fonts.fontRegular.zvname
            font.pixelSize: 11
        }
    }
    MouseArea {
        id: mouse
        anchors.fill: parent
        enabled: !root.current
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: root.selected()
    }
}
