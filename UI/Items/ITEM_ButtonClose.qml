import QtQuick

// Round close button: a white disc at 15 % with the cross picture.
Item {
    id: root
    signal clicked()
    width: 20
    height: 20

    Rectangle {
        anchors.fill: parent
        radius: width / 2
        color: "#ffffff"
        opacity: 0.15
    }
    Image {
        anchors.centerIn: parent
        width: Math.round(root.width / 2.5)
        height: width
        source: "../Images/DailyUI/ICO_close.png"
        fillMode: Image.PreserveAspectFit
        smooth: true
    }
    MouseArea {
        id: mouse
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: root.clicked()
    }
    scale: mouse.containsMouse ? 1.05 : 1
    Behavior on scale { NumberAnimation { duration: 60 } }
}
