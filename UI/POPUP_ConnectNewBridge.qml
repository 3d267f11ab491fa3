import QtQuick
import "Fonts"
import "Items"
import "Effects"
import "Onboarding"
import "Util/Util.js" as Util
import "Util/Links.js" as Links

// The onboarding steps 1 to 5 in a popup over the settings, for pairing another bridge.
Item {
    id: root
    property Item background: null
    signal done()

    width: 1004
    height: 720

    Rectangle { anchors.fill: parent; color: "#171717" }
    ITEM_BlurredSnapshot { id: blur; anchors.fill: parent; blurSource: root.background; active: root.visible }
    onVisibleChanged: if (visible) blur.refresh()

    Item {
        anchors.centerIn: parent
        width: 630
        height: 390
        ZVDropShadowGB { anchors.fill: card; source: card; verticalOffset: 10; radius: 20; color: "#80000000" }
        Rectangle {
            id: card
            anchors.fill: parent
            radius: 12
            gradient: Gradient {
                orientation: Gradient.Horizontal
                GradientStop { position: 0; color: "#2b2b2b" }
                GradientStop { position: 0.6; color: "#171717" }
            }
        }
        ITEM_LeftPanel {}
        ONBOARD_Steps {
            x: 230
            onboarding: false
            onConnect: tarvo.onboardingStep = 2
            onDone: root.done()
        }
    }
    ONBOARD_RoundButton {
        anchors.right: parent.right
        anchors.rightMargin: 40
        y: 50
        source: "Images/Onboarding/BTN_close.png"
        onClicked: root.done()
    }
}
