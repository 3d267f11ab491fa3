import QtQuick
import "Items"
import "Effects"
import "Onboarding"

// First-run onboarding: the photograph, a centred panel with the branding side panel and the
// step pages.
Item {
    id: root
    signal help()
    signal done()

    width: 1218
    height: 720

    Rectangle { anchors.fill: parent; color: "#000000" }
    Image {
        anchors.fill: parent
        source: "Images/Onboarding/background/IMG_onboarding_bg.png"
        fillMode: Image.PreserveAspectCrop
    }
    Item {
        id: panel
        anchors.centerIn: parent
        width: 630
        height: 390
        ZVDropShadowGB {
            anchors.fill: veil
            source: veil
            verticalOffset: 10
            radius: 20
            color: "#80000000"
        }
        Image {
            anchors.fill: parent
            source: "Images/Onboarding/background/IMG_onboarding_blur.png"
            fillMode: Image.PreserveAspectCrop
        }
        Rectangle { id: veil; anchors.fill: parent; radius: 12; color: "#000000"; opacity: 0.3 }
        ITEM_LeftPanel { x: 0; y: 0 }
        ONBOARD_Steps {
            x: 230
            onboarding: true
            onSearch: tarvo.onboardingStep = 1
            onHelp: root.help()
            onConnect: tarvo.onboardingStep = 2
            onDone: root.done()
        }
    }
}
