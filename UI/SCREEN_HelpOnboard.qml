import QtQuick
import "Fonts"
import "Items"
import "Effects"
import "Onboarding"
import "Util/Util.js" as Util
import "Util/Links.js" as Links

// The four set-up steps for users without lights or bridge.
Item {
    id: root
    signal search()
    signal close()

    width: 1218
    height: 720

    Rectangle { anchors.fill: parent; color: "#000000" }
    Image {
        id: photo
        anchors.fill: parent
        source: "Images/Onboarding/background/IMG_onboarding_bg.png"
        fillMode: Image.PreserveAspectCrop
        visible: false
    }
    ZVGaussianBlur { anchors.fill: parent; source: photo; radius: 200; samples: 401 }
    Rectangle { anchors.fill: parent; color: "#000000"; opacity: 0.33 }

    ONBOARD_RoundButton {
        anchors.right: parent.right
        anchors.rightMargin: 40
        y: 50
        source: "Images/Onboarding/BTN_close.png"
        onClicked: root.close()
    }
    Text {
        anchors.horizontalCenter: parent.horizontalCenter
        y: 180
        text: qsTr("L-Get started with these simple steps!")
        color: "#ffffff"
        font.family: Fonts.fontBold.zvname
        font.weight: Font.Bold
        font.pixelSize: 28
    }
    Row {
        anchors.horizontalCenter: parent.horizontalCenter
        y: 280
        spacing: 24
        Repeater {
            model: [
                { title: qsTr("L-1. Install Qir lights"), hint: qsTr("L-Make sure to keep them powered on at all times!") },
                { title: qsTr("L-2. Connect bridge to router "), hint: qsTr("L-All LEDs on the bridge should turn to blue!") },
                { title: qsTr("L-3. Setup in mobile app"), hint: qsTr("L-Create an entertainment area in the official dravlen qir app") }
            ]
            Column {
                id: entry
                required property var modelData
                required property int index
                width: 206
                spacing: 8
                Text {
                    width: 206
                    wrapMode: Text.WordWrap
                    text: entry.modelData.title
                    color: "#ffffff"
                    font.family: Fonts.fontBold.zvname
                    font.weight: Font.Bold
                    font.pixelSize: 14
                }
                Text {
                    width: 206
                    wrapMode: Text.WordWrap
                    text: entry.modelData.hint
                    color: "#ffffff"
                    opacity: 0.5
                    font.family: Fonts.fontRegular.zvname
                    font.pixelSize: 12
                }
                Text {
                    id: storeLinks
                    visible: entry.index === 2
                    width: 206
                    wrapMode: Text.WordWrap
                    textFormat: Text.RichText
                    text: Util.anchor(Links.appStore, "App Store") + " & " + Util.anchor(Links.playStore, "Google Play Store")
                    color: "#ffffff"
                    font.family: Fonts.fontBold.zvname
                    font.pixelSize: 12
                    onLinkActivated: link => Util.openLink(tarvo, link)
                    HoverHandler { cursorShape: storeLinks.hoveredLink !== "" ? Qt.PointingHandCursor : Qt.ArrowCursor }
                }
            }
        }
        ITEM_Button {
            objectName: "helpSearch"
            text: qsTr("L-4. Search for bridge")
            textSize: 14
            onClicked: root.search()
        }
    }
}
