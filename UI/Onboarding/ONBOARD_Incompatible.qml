import QtQuick
import "../Fonts"
import "../Util/Util.js" as Util
import "../Util/Links.js" as Links

// Steps 4 and 5: the bridge cannot stream ("V1") or its software is too old ("V2").
ONBOARD_Page {
    id: root
    property string reason: "V1"
    property bool onboarding: true

    Text {
        id: explanation
        objectName: "incompatibleText"
        x: 30
        y: 60
        width: 340
        wrapMode: Text.WordWrap
        textFormat: Text.RichText
        text: root.reason === "V2"
              ? qsTr("L-Your Qir Bridge software is out of date. Go to Settings in the Qir app to update your Qir Bridge.")
              : qsTr("L-The Qir bridge on which you pressed the button is not compatible with Qir Entertainment.")
                + "<br>" + Util.anchor(Links.entertainmentSupport, "Click here to learn more")
        color: "#ffffff"
        font.family: Fonts.fontRegular.zvname
        font.pixelSize: 14
        onLinkActivated: link => Util.openLink(tarvo, link)
        HoverHandler { cursorShape: explanation.hoveredLink !== "" ? Qt.PointingHandCursor : Qt.ArrowCursor }
    }
    ONBOARD_RoundButton {
        objectName: "backButton"
        visible: root.onboarding
        x: 30
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 24
        source: "../Images/Onboarding/BTN_back.png"
        onClicked: {
            tarvo.onBoardingConnectToNewBridge = root.reason === "V2"
            tarvo.onboardingStep = 1
        }
    }
}
