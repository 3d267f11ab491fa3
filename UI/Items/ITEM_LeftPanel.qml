import QtQuick
import "../Fonts"
import "../Util/Util.js" as Util
import "../Util/Links.js" as Links

// The branding side panel of the onboarding screen and the add-game panel.
Item {
    id: root
    width: 230
    height: 390

    BorderImage {
        anchors.fill: parent
        source: "../Images/Onboarding/9s_bg.png"
        border { left: 20; top: 20; bottom: 20; right: 0 }
        opacity: 0.8
    }
    Row {
        anchors.horizontalCenter: parent.horizontalCenter
        y: 40
        spacing: 10
        Text {
            text: qsTr("L-Corvane")
            color: "#101010"
            font.family: Fonts.fontLight.zvname
            font.weight: Font.Light
            font.pixelSize: 28
        }
        Text {
            text: qsTr("L-Lights")
            color: "#101010"
            font.family: Fonts.fontBold.zvname
            font.weight: Font.Bold
            font.pixelSize: 28
        }
    }
    Image {
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 60
        width: 70
        height: 89
        source: "../Images/Onboarding/ICO_dravlen.png"
    }
    Text {
        id: supportLink
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 20
        // The connect-new-bridge popup's catalogue entry: a link around the translated words.
        text: Util.styleLinks(qsTranslate("POPUP_ConnectNewBridge", "L-Get support ›").arg(Links.entertainmentSupport), "#101010")
        textFormat: Text.RichText
        color: "#101010"
        linkColor: "#101010"
        opacity: 0.7
        font.family: Fonts.fontBold.zvname
        font.weight: Font.Bold
        font.pixelSize: 12
        onLinkActivated: link => Util.openLink(tarvo, link)
        HoverHandler { cursorShape: supportLink.hoveredLink !== "" ? Qt.PointingHandCursor : Qt.ArrowCursor }
    }
}
