import QtQuick
import "Fonts"
import "Items"
import "Util/Util.js" as Util
import "Util/Links.js" as Links

// Settings screen: what the program is, its version, legal links and the support code. Five
// clicks on the maker's logo turn the developer options on.
Item {
    id: root
    property string title: ""
    property string description: ""
    // Clicks on the logo; kept for the life of the window.
    property int logoClicks: 0

    width: 704
    height: 720

    function logoClicked() {
        logoClicks += 1
        if (logoClicks >= 5) {
            logoClicks = 0
            tarvo.developerMode = true
        }
    }

    Column {
        x: 80
        y: 0
        width: 544
        spacing: 14

        Image {
            objectName: "aboutLogo"
            width: 55
            height: 70
            source: "Images/Splash/ICO_dravlen.png"
            MouseArea { anchors.fill: parent; onClicked: root.logoClicked() }
        }
        Column {
            spacing: 4
            Text {
                text: qsTr("L-Corvane")
                color: "#ffffff"
                font.family: Fonts.fontBold.zvname
                font.weight: Font.Bold
                font.pixelSize: 24
            }
            Text {
                text: qsTr("L-Version %1").arg(tarvo.appVersion)
                color: "#ffffff"
                opacity: 0.7
                font.family: Fonts.fontRegular.zvname
                font.pixelSize: 12
            }
        }
        Text {
            objectName: "legalNotice"
            width: 544
            wrapMode: Text.WordWrap
            textFormat: Text.RichText
            text: qsTr("L-<font face='%1'>©</font> Dravlen. Corvane and Qir are trademarks of Dravlen. All rights reserved.").arg(Fonts.fontBold.zvname)
            color: "#ffffff"
            opacity: 0.7
            font.family: Fonts.fontRegular.zvname
            font.pixelSize: 11
        }
        Text {
            text: qsTr("L-About this app")
            color: "#ffffff"
            font.family: Fonts.fontBold.zvname
            font.weight: Font.Bold
            font.pixelSize: 16
        }
        Text {
            width: 544
            wrapMode: Text.WordWrap
            text: qsTr("L-Corvane is a desktop application for Mac and Windows that captures the content on your screen or audio playing through your computer and synchronises your Qir lights to this content.")
            color: "#ffffff"
            opacity: 0.7
            font.family: Fonts.fontRegular.zvname
            font.pixelSize: 12
        }
        Text {
            width: 544
            wrapMode: Text.WordWrap
            text: qsTr("L-Corvane does not record, store or transmit the content on your screen to a central location or third parties. The application works locally and does not analyse the content for marketing purposes or otherwise.")
            color: "#ffffff"
            opacity: 0.7
            font.family: Fonts.fontRegular.zvname
            font.pixelSize: 12
        }
        Flow {
            width: 544
            spacing: 16
            Repeater {
                model: [
                    Util.anchor(Links.terms, "Terms &amp; Conditions"),
                    Util.anchor(Links.privacy, "Privacy Policy"),
                    qsTr("L-<a href='%1'><font color='#ffffff'>Open Source Licences</a>").arg(tarvo.licenses),
                    Util.anchor(Links.entertainmentSupport, "Get support ›"),
                    Util.anchor(Links.releaseNotes, "Release Notes")
                ]
                Text {
                    id: link
                    required property string modelData
                    text: modelData
                    textFormat: Text.RichText
                    color: "#ffffff"
                    linkColor: "#ffffff"
                    opacity: 0.7
                    font.family: Fonts.fontRegular.zvname
                    font.pixelSize: 12
                    onLinkActivated: url => Util.openLink(tarvo, url)
                    HoverHandler { cursorShape: link.hoveredLink !== "" ? Qt.PointingHandCursor : Qt.ArrowCursor }
                }
            }
        }
        Row {
            spacing: 8
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: qsTr("Support code:")
                color: "#ffffff"
                opacity: 0.7
                font.family: Fonts.fontRegular.zvname
                font.pixelSize: 12
            }
            TextEdit {
                objectName: "supportCode"
                anchors.verticalCenter: parent.verticalCenter
                readOnly: true
                selectByMouse: true
                selectionColor: "#ff0000"
                text: tarvo.supportCode
                color: "#ffffff"
                font.family: Fonts.fontBold.zvname
                font.weight: Font.Bold
                font.pixelSize: 12
            }
        }
    }
}
