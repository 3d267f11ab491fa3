import QtQuick

// Busy indicator: the loader picture turning once a second.
Image {
    id: root
    width: 20
    height: 20
    source: Qt.resolvedUrl("../Images/Onboarding/ICO_loader.png")
    opacity: 0.6
    smooth: true
    RotationAnimator on rotation {
        objectName: "spin"
        from: 359
        to: 0
        duration: 1000
        loops: Animation.Infinite
        running: root.visible  // a hidden spinner must not keep the window redrawing
    }
}
