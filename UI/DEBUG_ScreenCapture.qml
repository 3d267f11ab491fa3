import QtQuick
import CaptureDebugImage 1.0

// Developer window: the captured picture with the analysed areas.
Window {
    id: window
    readonly property alias captureImage: image
    width: 1024
    height: 576
    title: "Screen capture"
    visible: false

    CorvaneCaptureDebugImage {
        id: image
        anchors.fill: parent
        antialiasing: true
    }
}
