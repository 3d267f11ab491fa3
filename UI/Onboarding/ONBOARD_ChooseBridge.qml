import QtQuick
import "../Fonts"
import "../Items"
import "../Effects"
import "../Util/Util.js" as Util
import "../Util/Links.js" as Links
import "../Util/Onboarding.js" as Logic

// Step 1: the bridge search, an optional typed address, the terms and the Connect button.
ONBOARD_Page {
    id: root
    signal connect()
    // Kept by the application object: the tick survives a new search and a return to this page.
    readonly property bool termsAccepted: tarvo.termsAccepted
    readonly property bool agreed: termsAccepted || tarvo.connectToNewBridge
    readonly property string fieldText: ipField.ip
    readonly property bool canConnect: Logic.connectEnabled(tarvo.searching, tarvo.connectingManually, tarvo.bridgesFound,
                                                            fieldText, ipField.valid, agreed)
    readonly property bool retry: Logic.isRetry(tarvo.bridgesFound, fieldText, tarvo.searching)

    function onConnectClicked() {
        if (!canConnect)
            return
        switch (Logic.connectAction(tarvo.bridgesFound, fieldText)) {
        case "connect":
            root.connect()
            break
        case "retry":
            // The step setter ignores the current value: go through 99 to search again.
            tarvo.onboardingStep = 99
            tarvo.onboardingStep = 1
            break
        default:
            tarvo.manualIP = fieldText
            tarvo.connectingManually = true
            root.connect()
        }
    }

    Column {
        x: 30
        y: 40
        width: 340
        spacing: 12
        ONBOARD_Title {
            text: qsTr("L-<font face='%1'>Connect</font> to your Qir bridge").arg(Fonts.fontBold.zvname)
        }
        Row {
            spacing: 8
            Image {
                width: 16
                height: 16
                anchors.verticalCenter: parent.verticalCenter
                source: tarvo.networkIsWireless ? "../Images/Onboarding/ICO_wifi.png" : "../Images/Onboarding/ICO_network.png"
            }
            Text {
                text: "“ %1 ”".arg(tarvo.networkName)
                textFormat: Text.PlainText
                color: "#ffffff"
                font.family: Fonts.fontBold.zvname
                font.weight: Font.Bold
                font.pixelSize: 12
            }
        }
        Row {
            spacing: 8
            width: 340
            Text {
                id: status
                objectName: "searchStatus"
                width: tarvo.searching ? 312 : 340
                wrapMode: Text.WordWrap
                color: "#ffffff"
                opacity: 0.7
                font.family: Fonts.fontRegular.zvname
                font.pixelSize: 12
                text: {
                    if (tarvo.searching)
                        return qsTr("L-Searching for Qir bridges...")
                    // After the push-link wait ran out the page searches again: what that search found
                    // is the news, and the wait is the reason only when it found nothing.
                    if (tarvo.bridgesFound === 0 && tarvo.pushLinkTimedOut)
                        return qsTr("L-The push-link button was not pressed within 30 seconds. Search again to connect.")
                    if (tarvo.bridgesFound === 0)
                        return qsTr("L-No Qir Bridge was found. Make sure your computer and the Qir Bridge are connected to the same network.")
                    if (tarvo.bridgesFound === 1)
                        return qsTr("L-1 new Qir Bridge found!")
                    if (tarvo.bridgesFound > 1)
                        return qsTr("L-%1 new Qir Bridges found!").arg(tarvo.bridgesFound)
                    return ""
                }
            }
            ITEM_LoaderIcon { visible: tarvo.searching }
        }
        Item {
            visible: tarvo.bridgesFound === 0
            width: 340
            height: visible ? 52 : 0
            ITEM_TextIP {
                id: ipField
                objectName: "ipField"
                hint: qsTr("L-Optionally enter IP adress")
                error: qsTr("L-Not a valid IP address")
            }
        }
        Row {
            visible: !tarvo.connectToNewBridge
            spacing: 10
            Rectangle {
                objectName: "termsBox"
                width: 20
                height: 20
                // The checkmark is dark: a ticked box is filled white behind it.
                color: root.termsAccepted ? "#ffffff" : "transparent"
                border.width: 2
                border.color: "#ffffff"
                radius: 2
                Image { anchors.centerIn: parent; visible: root.termsAccepted; width: 12; height: 10; source: "../Images/Onboarding/ICO_checkmark.png" }
                Rectangle { anchors.centerIn: parent; visible: root.termsAccepted; width: 10; height: 10; color: "#ffffff"; opacity: 0.01 }
                MouseArea { anchors.fill: parent; cursorShape: Qt.PointingHandCursor; onClicked: tarvo.termsAccepted = !tarvo.termsAccepted }
            }
            Text {
                id: terms
                width: 300
                wrapMode: Text.WordWrap
                textFormat: Text.RichText
                anchors.verticalCenter: parent.verticalCenter
                text: qsTr("L-I agree to the %1 and have read the %2").arg(Util.anchor(Links.terms, "<u>" + qsTr("terms and conditions") + "</u>"))
                                                                      .arg(Util.anchor(Links.privacy, "<u>" + qsTr("privacy policy") + "</u>"))
                color: "#ffffff"
                font.family: Fonts.fontRegular.zvname
                font.pixelSize: 11
                onLinkActivated: link => Util.openLink(tarvo, link)
                HoverHandler { cursorShape: terms.hoveredLink !== "" ? Qt.PointingHandCursor : Qt.ArrowCursor }
            }
        }
    }
    Item {
        id: connectButton
        objectName: "connectButton"
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 30
        width: label.implicitWidth + 60
        height: 40
        enabled: root.canConnect
        opacity: enabled ? 1 : 0.5
        scale: enabled && mouse.containsMouse && !mouse.pressed ? 1.05 : 1
        Behavior on opacity { NumberAnimation { duration: 60 } }
        Behavior on scale { NumberAnimation { duration: 60 } }
        ZVDropShadowGB {
            anchors.fill: pill
            source: pill
            verticalOffset: mouse.pressed ? 8 : 5
            radius: 16
            color: "#80000000"
        }
        Rectangle { id: pill; anchors.fill: parent; radius: 20; color: "#ffffff" }
        Text {
            id: label
            objectName: "connectLabel"
            anchors.centerIn: parent
            text: root.retry ? qsTr("L-Retry search") : qsTr("L-Connect")
            color: "#000000"
            font.family: Fonts.fontBold.zvname
            font.weight: Font.Bold
            font.pixelSize: 14
        }
        MouseArea {
            id: mouse
            anchors.fill: parent
            hoverEnabled: true
            cursorShape: Qt.PointingHandCursor
            onClicked: root.onConnectClicked()
        }
    }
}
