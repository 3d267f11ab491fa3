import QtQuick
import "../Fonts"

// One description line under the display picture: its number and the display's name.
Item {
    id: root
    property int index: 0
    property string name
    signal selected()
    width: 544
    height: 20
    Text {
        width: parent.width
        anchors.verticalCenter: parent.verticalCenter
        text: (root.index + 1) + " - " + root.name
        textFormat: Text.PlainText
        elide: Text.ElideRight
        color: "#ffffff"
        opacity: 0.7
        font.family: Fonts.fontRegular.name
        font.pixelSize: 12
    }
}
