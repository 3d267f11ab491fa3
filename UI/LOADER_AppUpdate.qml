import QtQuick

// The window that takes the main window's place while an update is offered; hidden until then.
Window {
    width: 480
    height: 320
    visible: false
    color: "#202024"
    title: "Corvane"

    Text {
        anchors.centerIn: parent
        text: tarvo.checkingForUpdate ? "Checking for updates…" : "Corvane " + tarvo.appVersion
        color: "white"
        font.pixelSize: 16
    }
}
