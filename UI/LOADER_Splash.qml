import QtQuick

// The splash shown while the program starts.
Window {
    width: 360
    height: 200
    flags: Qt.SplashScreen | Qt.FramelessWindowHint
    color: "#202024"

    Column {
        anchors.centerIn: parent
        spacing: 8
        Text { text: "Corvane"; color: "white"; font.pixelSize: 32; anchors.horizontalCenter: parent.horizontalCenter }
        Text { text: "Starting…"; color: "#a0a0a8"; font.pixelSize: 14; anchors.horizontalCenter: parent.horizontalCenter }
    }
}
