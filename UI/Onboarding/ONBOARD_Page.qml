import QtQuick

// Base of the onboarding step pages: slides in from 25 pixels to the left whenever it shows.
Item {
    id: page
    default property alias contentData: body.data
    width: 400
    height: 390

    Item {
        id: body
        width: parent.width
        height: parent.height
    }
    onVisibleChanged: if (visible) slideIn.restart()
    NumberAnimation { id: slideIn; target: body; property: "x"; from: -25; to: 0; duration: 200; easing.type: Easing.InQuad }
}
