import QtQuick
import "Fonts"
import "Items"
import "Util/Util.js" as Util
import "Util/Links.js" as Links
import "Util/WindowGeometry.js" as Geometry

// Settings screen: the program's version, the last update check and the check/install button.
Item {
    id: root
    property string title: qsTr("L-Check for updates")
    property string description: ""
    // A check the user asked for shows as running for a moment at least, also when it fails at once.
    readonly property bool busy: tarvo.checkingForUpdate || tarvo.installingUpdate || minimumBusy.running
    // Only an installation the program may write installs its own updates.
    readonly property bool canInstall: tarvo.appUpdateAvailable && !tarvo.updatesFromPackageManager
    // When the last check the user asked for from this screen ended without reaching the service.
    property string failedAttemptTime: ""
    property bool userCheckRunning: false

    Timer {
        id: minimumBusy
        interval: 800
    }
    Connections {
        target: tarvo
        function onCheckingForUpdateChanged() {
            if (tarvo.checkingForUpdate || !root.userCheckRunning)
                return
            root.userCheckRunning = false
            root.failedAttemptTime = tarvo.updateCheckFailed ? new Date().toLocaleTimeString(Qt.locale(), "hh:mm:ss") : ""
        }
    }

    // "Last checked … ago", from the minutes since the last check.
    function lastCheckedText(minutes) {
        const t = Geometry.timeSinceCheck(minutes)
        let text
        switch (t.unit) {
        case "min": text = t.plural ? qsTr("%1 mins ago.") : qsTr("%1 min ago."); break
        case "hr": text = t.plural ? qsTr("%1 hrs ago.") : qsTr("%1 hr ago."); break
        case "day": text = t.plural ? qsTr("%1 days ago.") : qsTr("%1 day ago."); break
        case "month": text = t.plural ? qsTr("%1 months ago.") : qsTr("%1 month ago."); break
        default: text = t.plural ? qsTr("%1 years ago.") : qsTr("%1 year ago."); break
        }
        return text.arg(t.count)
    }

    width: 704
    height: 720

    Text {
        x: 60
        y: 0
        text: qsTr("L-Corvane app")
        color: "#ffffff"
        opacity: 0.5
        font.family: Fonts.fontBold.zvname
        font.weight: Font.Bold
        font.pixelSize: 16
    }
    Rectangle {
        id: panel
        x: 60
        y: 30
        width: 584
        height: 160
        radius: 8
        color: Qt.rgba(1, 1, 1, 0.08)

        Image {
            x: 20
            y: 24
            width: 32
            height: 32
            source: "Images/CheckForUpdateAppIcon.png"
            opacity: tarvo.appUpdateAvailable ? 1 : 0.2
        }
        Column {
            x: 64
            y: 22
            // Clear of the button at the panel's bottom right.
            width: panel.width - x - 180
            spacing: 4
            Text {
                text: qsTr("L-Corvane app")
                color: "#ffffff"
                font.family: Fonts.fontBold.zvname
                font.weight: Font.Bold
                font.pixelSize: 12
            }
            Text {
                objectName: "updateStatus"
                // "Up to date" only from a check that reached the service.
                readonly property bool upToDate: !tarvo.appUpdateAvailable && !tarvo.updateCheckFailed
                                                 && tarvo.lastCheckForUpdate >= 0
                text: {
                    if (tarvo.appUpdateAvailable)
                        return qsTr("L-Update available! (%1)").arg(tarvo.appUpdateVersion)
                    if (tarvo.updateCheckFailed)
                        return qsTr("L-Could not check for updates (%1)").arg(tarvo.appVersion)
                    if (upToDate)
                        return qsTr("L-Up to date (%1)").arg(tarvo.appVersion)
                    return qsTr("L-Not checked yet (%1)").arg(tarvo.appVersion)
                }
                textFormat: Text.PlainText
                color: tarvo.appUpdateAvailable ? "#ff9600"
                     : (tarvo.updateCheckFailed ? "#E63535" : (upToDate ? "#7bcc00" : "#ffffff"))
                font.family: Fonts.fontBold.zvname
                font.weight: Font.Bold
                font.pixelSize: 11
            }
            Text {
                objectName: "lastChecked"
                text: tarvo.lastCheckForUpdate < 0 ? qsTr("L-The update service has not been reached yet.")
                                                   : qsTr("L-Last checked %1 min ago.").arg(root.lastCheckedText(tarvo.lastCheckForUpdate))
                color: "#ffffff"
                opacity: 0.5
                font.family: Fonts.fontRegular.zvname
                font.pixelSize: 11
            }
            Text {
                objectName: "failedAttempt"
                width: parent.width
                wrapMode: Text.WordWrap
                visible: root.failedAttemptTime !== "" && tarvo.updateCheckFailed && !root.busy
                text: qsTr("L-Tried at %1: the update service could not be reached.").arg(root.failedAttemptTime)
                textFormat: Text.PlainText
                color: "#FF7A7A"
                font.family: Fonts.fontRegular.zvname
                font.pixelSize: 11
            }
            Text {
                id: releaseNotes
                text: Util.anchor(Links.releaseNotes, "Release Notes")
                textFormat: Text.RichText
                opacity: 0.7
                font.family: Fonts.fontRegular.zvname
                font.pixelSize: 11
                onLinkActivated: link => Util.openLink(tarvo, link)
                HoverHandler { cursorShape: releaseNotes.hoveredLink !== "" ? Qt.PointingHandCursor : Qt.ArrowCursor }
            }
        }
        Text {
            anchors.right: parent.right
            anchors.rightMargin: 20
            y: 12
            width: 260
            horizontalAlignment: Text.AlignRight
            wrapMode: Text.WordWrap
            visible: tarvo.downloadUpdateError
            text: qsTr("L-An error occured during file download. Please retry to download the update.")
            color: "#E63535"
            font.family: Fonts.fontRegular.zvname
            font.pixelSize: 11
        }
        Item {
            anchors.right: parent.right
            anchors.rightMargin: 20
            anchors.bottom: parent.bottom
            anchors.bottomMargin: 20
            width: Math.max(actionButton.width, busyRow.width)
            height: 40
            ITEM_Button {
                id: actionButton
                objectName: "updateAction"
                anchors.right: parent.right
                visible: !root.busy
                enabled: visible
                text: root.canInstall ? qsTr("L-Install") : qsTr("L-Check for update")
                textSize: 12
                bgColor: root.canInstall ? "#ffffff" : "#33ffffff"
                textColor: root.canInstall ? "#000000" : "#ffffff"
                onClicked: {
                    if (root.canInstall) {
                        tarvo.installingUpdate = true
                    } else {
                        root.userCheckRunning = true
                        minimumBusy.restart()
                        tarvo.checkingForUpdate = true
                    }
                }
            }
            Row {
                id: busyRow
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                visible: root.busy
                spacing: 8
                ITEM_LoaderIcon {}
                Text {
                    text: tarvo.installingUpdate ? qsTr("L-Downloading %1%").arg(tarvo.downloadProgress) : qsTr("L-Checking...")
                    color: "#ffffff"
                    font.family: Fonts.fontBold.zvname
                    font.weight: Font.Bold
                    font.pixelSize: 12
                }
            }
        }
    }
    Text {
        objectName: "packageManager"
        x: panel.x
        y: panel.y + panel.height + 12
        width: panel.width
        wrapMode: Text.WordWrap
        visible: tarvo.updatesFromPackageManager
        text: qsTr("L-Updates for this installation come from the system's package manager.")
        color: "#ffffff"
        opacity: 0.5
        font.family: Fonts.fontRegular.zvname
        font.pixelSize: 11
    }
}
