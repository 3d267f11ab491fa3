import QtQuick
import "../Fonts"

// Step 2: waiting for the push-link button of the bridge, with the time left as a bar.
ONBOARD_Page {
    Column {
        x: 28
        y: 30
        spacing: 12
        ONBOARD_Title { text: qsTr("L-Connecting") }
        Text {
            width: 344
            wrapMode: Text.WordWrap
            // A known bridge that refused this computer's key: the error the program shows says why.
            readonly property string keyRefused:
                qsTr("L-Your Qir Bridge no longer knows this computer. Press the push-link button on the bridge to connect again.")
            text: usrmsg.errorMessage === keyRefused ? keyRefused : qsTr("L-Press the button on the bridge")
            color: "#ffffff"
            opacity: 0.7
            font.family: Fonts.fontRegular.zvname
            font.pixelSize: 12
        }
        Rectangle {
            width: 344
            height: 233
            radius: 8
            color: "#1a1a1a"
            Image { anchors.fill: parent; source: "../Images/Onboarding/IMG_BridgeButton.png"; fillMode: Image.PreserveAspectFit }
        }
        Rectangle {
            width: 344
            height: 7
            radius: 4
            color: "#2a2a2a"
            Rectangle {
                objectName: "pushLinkProgress"
                width: Math.max(0, Math.min(1, tarvo.bridgeButtonTimer)) * parent.width
                height: parent.height
                radius: 4
                color: "#ffffff"
                opacity: 0.8
            }
        }
    }
}
