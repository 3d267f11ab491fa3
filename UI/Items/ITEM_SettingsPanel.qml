import QtQuick
import "../Fonts"

// The frame of one settings screen: its title and description above it, and a slide-in from the
// left the first time it shows after the settings open. The screen is loaded from `screenSource`
// the first time the panel is shown.
Item {
    id: root
    property Item content: null
    readonly property Item contentParent: contentHolder
    property bool animate: true
    property bool animateCondition: true
    property url screenSource

    width: 704
    height: 720

    // Loaded the first time the panel shows, then kept.
    property bool wasShown: false
    onVisibleChanged: if (visible) wasShown = true
    Component.onCompleted: if (visible) wasShown = true
    Loader {
        id: screenLoader
        active: root.wasShown
        source: root.screenSource
        onLoaded: {
            item.parent = contentHolder
            root.content = item
        }
    }

    Item {
        id: slider
        width: parent.width
        height: parent.height
        Text {
            id: titleText
            x: 60
            y: 40
            width: 584
            text: root.content && root.content.title !== undefined ? root.content.title : "" // qmllint disable type
            color: "#ffffff"
            font.family: Fonts.fontBold.zvname
            font.weight: Font.Bold
            font.pixelSize: 24
            height: Math.max(implicitHeight, 30)
        }
        Text {
            id: descriptionText
            x: 60
            anchors.top: titleText.bottom
            anchors.topMargin: 8
            width: 584
            visible: text !== ""
            text: root.content && root.content.description !== undefined ? root.content.description : "" // qmllint disable type
            wrapMode: Text.WordWrap
            textFormat: Text.RichText
            color: "#ffffff"
            opacity: 0.7
            font.family: Fonts.fontRegular.zvname
            font.pixelSize: 12
            lineHeightMode: Text.FixedHeight
            lineHeight: 16
        }
        Item {
            id: contentHolder
            anchors.top: descriptionText.visible ? descriptionText.bottom : titleText.bottom
            anchors.topMargin: 24
            width: parent.width
            height: root.height - y
        }
    }

    readonly property bool shouldAnimate: visible && animate && animateCondition
    onShouldAnimateChanged: {
        if (!shouldAnimate)
            return
        slideIn.restart()
        stopAnimating.start()
    }
    NumberAnimation {
        id: slideIn
        target: slider
        property: "x"
        from: -61
        to: 0
        duration: 600
        easing.type: Easing.OutCubic
        alwaysRunToEnd: true
    }
    // Cleared after the animation has started; clearing it in the same step would loop.
    Timer { id: stopAnimating; interval: 16; onTriggered: root.animate = false }
}
