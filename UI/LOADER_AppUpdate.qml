import QtQuick
import CustomQuickWindow 1.0
import "Fonts"
import "Items"
import "Util/Util.js" as Util
import "Util/Links.js" as Links
import "Util/WindowGeometry.js" as Geometry

// The window that takes the main window's place while an update is offered or required.
CorvaneWindow {
    id: updateWindow
    property int height_default: 380
    property int width_base_default: 350
    property int width_base: 350
    property int minimumWidth_base: 234
    property int minimumHeight_default: 254
    property int maximumWidth_base: 700
    property int maximumHeight_default: 760
    property bool resizeLock: false
    property real contentScale: 1

    width: 350 * osScale
    height: 380 * osScale
    visible: false
    color: "#000000"
    title: qsTr("L-Corvane")
    flags: Qt.FramelessWindowHint | Qt.WindowSystemMenuHint | Qt.WindowMinimizeButtonHint | Qt.Window

    function resizeAndRescale(requestedWidth, requestedHeight) {
        const g = Geometry.updatePromptForHeight(requestedHeight, osScale, { x: x, y: y },
            { height: screenGeom.height, diffX: screenDiffPos.x, diffY: screenDiffPos.y, xDir: xResizeDir, yDir: yResizeDir })
        x = g.x
        y = g.y
        width = g.width
        height = g.height
        contentScale = g.scale
    }
    onOsScaleChanged: {
        const s = settings.appScale * osScale
        resizeAndRescale(350 * s, 380 * s)
    }

    Item {
        id: content
        width: 350
        height: 380
        transformOrigin: Item.TopLeft
        scale: updateWindow.contentScale
        state: tarvo.mandatoryAppUpdate ? (tarvo.installingUpdate ? "Downloading_UpdateRequired" : "UpdateRequired")
                                        : (tarvo.installingUpdate ? "Checking" : "UpdateNotRequired")
        readonly property bool required: state === "UpdateRequired" || state === "Downloading_UpdateRequired"

        Rectangle {
            anchors.fill: parent
            radius: 12
            color: "#101010"
            Image { anchors.fill: parent; source: "Images/Splash/IMG_splashLoader_noLight.png" }
        }
        WINDOW_Header {
            width: 350
            maximizeEnabled: false
            active: updateWindow.active
            parentWindow: updateWindow
            onStartMove: {
                updateWindow.startSystemMove()
                if (typeof updateWindow.onStartMoveWindow === "function")
                    updateWindow.onStartMoveWindow()
            }
            onMinimize: updateWindow.showMinimized()
            onClose: updateWindow.close()
        }
        Column {
            y: 110
            width: 350
            spacing: 12
            Text {
                anchors.horizontalCenter: parent.horizontalCenter
                text: content.required ? qsTr("L-Update required") : qsTr("L-Update available")
                color: "#ffffff"
                font.family: Fonts.fontBold.zvname
                font.weight: Font.Bold
                font.pixelSize: 28
            }
            Text {
                id: description
                anchors.horizontalCenter: parent.horizontalCenter
                width: 290
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.WordWrap
                textFormat: Text.RichText
                // The English text carries the version (%1) and a link to the release notes (%2).
                text: content.required ? qsTr("L-Corvane requires an update")
                                       : Util.styleLinks(qsTr("L-There is an update available for Corvane!")
                                                         .replace("%1", Util.escapeHtml(tarvo.appUpdateVersion))
                                                         .replace("%2", Links.releaseNotes))
                color: "#ffffff"
                opacity: 0.7
                linkColor: "#ffffff"
                font.family: Fonts.fontRegular.zvname
                font.pixelSize: 12
                onLinkActivated: link => Util.openLink(tarvo, link)
                HoverHandler { cursorShape: description.hoveredLink !== "" ? Qt.PointingHandCursor : Qt.ArrowCursor }
            }
        }
        Column {
            anchors.horizontalCenter: parent.horizontalCenter
            y: content.required ? 308 : 250
            spacing: 10
            Item {
                objectName: "downloadButton"
                anchors.horizontalCenter: parent.horizontalCenter
                width: Math.max(downloadButton.width, progressPill.width)
                height: 40
                ITEM_Button {
                    id: downloadButton
                    anchors.centerIn: parent
                    visible: !tarvo.installingUpdate
                    text: qsTr("L-Download & Install")
                    textSize: 14
                    onClicked: if (!tarvo.installingUpdate) tarvo.installingUpdate = true
                }
                Rectangle {
                    id: progressPill
                    anchors.centerIn: parent
                    visible: tarvo.installingUpdate
                    width: progressRow.width + 40
                    height: 40
                    radius: 20
                    color: Qt.rgba(1, 1, 1, 0.1)
                    Row {
                        id: progressRow
                        anchors.centerIn: parent
                        spacing: 8
                        ITEM_LoaderIcon {}
                        Text {
                            text: qsTr("L-Downloading %1%").arg(tarvo.downloadProgress)
                            color: "#ffffff"
                            font.family: Fonts.fontBold.zvname
                            font.weight: Font.Bold
                            font.pixelSize: 14
                        }
                    }
                }
            }
            ITEM_Button {
                objectName: "laterButton"
                anchors.horizontalCenter: parent.horizontalCenter
                visible: content.state === "UpdateNotRequired"
                text: qsTr("L-Later")
                textSize: 14
                bgColor: "#1affffff"
                textColor: "#ffffff"
                onClicked: tarvo.onLaunchMainWindow()
            }
            Text {
                anchors.horizontalCenter: parent.horizontalCenter
                width: 290
                visible: tarvo.downloadUpdateError
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.WordWrap
                text: qsTr("L-An error occured during file download. Please retry to download the update.")
                color: "#E63535"
                font.family: Fonts.fontRegular.zvname
                font.pixelSize: 11
            }
        }
    }
}
