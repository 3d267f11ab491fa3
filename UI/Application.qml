import QtQuick

// The main window's shell: connection and sync state, and the live colours of the left, middle
// and right of the picture. The full screens are loaded into it later.
Window {
    id: root
    width: 640
    height: 400
    visible: false
    color: "#1b1b1f"

    Column {
        anchors.fill: parent
        anchors.margins: 24
        spacing: 16

        Text { text: "Corvane"; color: "white"; font.pixelSize: 28 }
        Text {
            objectName: "state"
            color: "#c8c8d0"
            font.pixelSize: 16
            text: (tarvo.connected ? "Bridge connected" : "Looking for the bridge…")
                  + (tarvo.streaming ? " · Light sync on" : " · Light sync off")
        }

        Row {
            spacing: 12
            Repeater {
                model: [tarvo.leftGlowColor, tarvo.middleGlowColor, tarvo.rightGlowColor]
                Rectangle {
                    width: (root.width - 48 - 24) / 3
                    height: 200
                    radius: 12
                    color: modelData
                    border.color: "#404048"
                    border.width: 2
                }
            }
        }

        Text { text: "Version " + tarvo.appVersion; color: "#70707a"; font.pixelSize: 12 }
    }
}
