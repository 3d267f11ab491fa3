import QtQuick
import "Fonts"
import "Util/WindowGeometry.js" as Geometry

// The splash shown while the program starts, sized by the stored scale and the screen.
Window {
    id: splash
    property int width_base: 350
    property int height_base: 350
    property real contentScale: 1

    width: 350
    height: 350
    minimumWidth: 234
    minimumHeight: 234
    maximumWidth: 700
    maximumHeight: 700
    flags: Qt.SplashScreen | Qt.FramelessWindowHint
    color: "#000000"

    function fitToScreen(centre) {
        const g = Geometry.splashGeometry(settings.appScale, Screen.height, Screen.devicePixelRatio)
        width = g.size
        height = g.size
        contentScale = g.scale
        if (centre) {
            x = Screen.virtualX + (Screen.width - width) / 2
            y = Screen.virtualY + (Screen.height - height) / 2
        }
    }
    Component.onCompleted: fitToScreen(false)
    onScreenChanged: fitToScreen(true)

    Rectangle {
        width: 350
        height: 350
        transformOrigin: Item.TopLeft
        scale: splash.contentScale
        radius: 12
        color: "#101010"
        Image { anchors.fill: parent; source: "Images/Splash/IMG_splashLoader.png" }
        Image { x: 118; y: 80; width: 55; height: 70; source: "Images/Splash/ICO_dravlen.png" }
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            anchors.horizontalCenterOffset: -31
            // Its line ends 204 pixels from the top, clear of the second word.
            y: 204 - height
            text: qsTr("L-Dravlen")
            color: "#ffffff"
            font.family: Fonts.fontBold.zvname
            font.weight: Font.Bold
            font.pixelSize: 28
        }
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            anchors.horizontalCenterOffset: -31
            anchors.bottom: parent.bottom
            anchors.bottomMargin: 90
            text: qsTr("L-qir")
            color: "#ffffff"
            font.family: Fonts.fontRegular.zvname
            font.pixelSize: 28
        }
    }
}
