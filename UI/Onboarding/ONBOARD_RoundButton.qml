import QtQuick

// A round picture button of the onboarding pages; grows a little under the pointer.
Image {
    id: root
    signal clicked()
    width: 32
    height: 32
    scale: mouse.containsMouse ? 1.08 : 1
    Behavior on scale { NumberAnimation { duration: 30 } }
    MouseArea {
        id: mouse
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: root.clicked()
    }
}
