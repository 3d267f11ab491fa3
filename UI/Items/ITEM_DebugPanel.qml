import QtQuick
import "../Fonts"

// Developer options: developer mode, beta access, logging, the capture method and, for beta
// users, the capture details and the audio debugger connection.
Item {
    id: root
    readonly property bool betaGroupShown: settings.betaUser && tarvo.getBetaAccessStatus()
    // Controls that already asked for a restart (once each while the panel lives).
    property var askedRestart: ({})

    width: 544
    height: firstGroup.height + 25 + (betaGroupShown ? secondGroup.height + 15 : 0)

    function askRestartOnce(key) {
        if (askedRestart[key] || !popup_info)
            return
        const asked = Object.assign({}, askedRestart)
        asked[key] = true
        askedRestart = asked
        popup_info.desc = qsTr("L-<span style='color: rgba(255, 255, 255, 0.7)'>You need to</span> <font face='%1'>restart Corvane</font> <span style='color: rgba(255, 255, 255, 0.7)'>for the change to take effect.</span>").arg(Fonts.fontBold.zvname)
        popup_info.okText = qsTr("L-Restart later")
        popup_info.cancelText = qsTr("L-Exit now")
        popup_info.warning = false
        restartAnswer.target = popup_info
        popup_info.state = "Open"
    }
    Connections {
        id: restartAnswer
        target: null
        // One answer, then disarmed; a handler that disarms itself can still be reached once
        // more by the same signal, so every handler first checks that it is armed.
        function onOk() { if (!restartAnswer.target) return; restartAnswer.target = null }
        function onCancel() {
            if (!restartAnswer.target)
                return
            restartAnswer.target = null
            tarvo.restart()
        }
    }

    // The capture methods this session offers, each at the index of the mode that selects it (on
    // Wayland the portal's PipeWire stream and the X11 grab, elsewhere the grab alone), and the one
    // the stored mode takes here.
    readonly property var captureModes: tarvo.screenCaptureMethods.map(method => ({
        name: "<font face='" + Fonts.fontBold.zvname + "'>" + method + "</font>", title: method }))
    readonly property int captureMethodIndex: tarvo.screenCaptureMethods.indexOf(tarvo.screenCaptureMethod)

    Rectangle {
        id: firstGroup
        width: 584
        height: 195
        radius: 8
        color: Qt.rgba(1, 1, 1, 0.08)
        z: 2
        Column {
            x: 20
            y: 16
            width: 544
            spacing: 6
            OptionRow {
                text: "Developer mode enabled"
                ITEM_Switch {
                    objectName: "developerModeSwitch"
                    anchors.right: parent.right
                    checkedStart: tarvo.developerMode
                    onClicked: tarvo.developerMode = checkedRead
                }
            }
            OptionRow {
                text: "Beta access"
                ITEM_Switch {
                    objectName: "betaSwitch"
                    anchors.right: parent.right
                    checkedStart: settings.betaUser
                    onClicked: { settings.betaUser = checkedRead; root.askRestartOnce("beta") }
                }
            }
            OptionRow {
                text: "Logging enabled"
                ITEM_Button {
                    visible: tarvo.loggingEnabled
                    anchors.right: loggingSwitch.left
                    anchors.rightMargin: 12
                    anchors.verticalCenter: parent.verticalCenter
                    text: "Browse log file"
                    textSize: 11
                    horizontalPadding: 24
                    onClicked: tarvo.openLogFileExplorer()
                }
                ITEM_Switch {
                    id: loggingSwitch
                    objectName: "loggingSwitch"
                    anchors.right: parent.right
                    checkedStart: tarvo.loggingEnabled
                    onClicked: { tarvo.loggingEnabled = checkedRead; root.askRestartOnce("logging") }
                }
            }
            OptionRow {
                text: "Screen capture mode"
                ITEM_DropList {
                    id: captureModeList
                    objectName: "captureModeList"
                    anchors.right: parent.right
                    // Wide enough for "PipeWire" beside the arrow.
                    width: 100
                    dataSource: root.captureModes
                    currentSelection: root.captureMethodIndex
                    parentBoundToCheck: root
                    onCurrentSelectionChanged: {
                        if (currentSelection !== root.captureMethodIndex) {
                            tarvo.screenCaptureMode = currentSelection
                            root.askRestartOnce("captureMode")
                        }
                        currentSelection = Qt.binding(() => root.captureMethodIndex)
                    }
                    delegateItem: Item {
                        id: entry
                        required property var modelData
                        required property int index
                        width: captureModeList.width
                        height: 36
                        Rectangle { anchors.fill: parent; color: "#383838"; z: -1 }
                        Text {
                            x: 12
                            anchors.verticalCenter: parent.verticalCenter
                            text: entry.modelData.name
                            textFormat: Text.RichText
                            color: "#ffffff"
                            font.pixelSize: 12
                        }
                        MouseArea {
                            anchors.fill: parent
                            hoverEnabled: true
                            onEntered: captureModeList.highlightPos = entry.index * 36
                            onClicked: { captureModeList.currentSelection = entry.index; captureModeList.close() }
                        }
                    }
                }
            }
        }
    }
    Rectangle {
        id: secondGroup
        objectName: "betaGroup"
        visible: root.betaGroupShown
        y: firstGroup.height + 15
        width: 584
        height: 145
        radius: 8
        color: Qt.rgba(1, 1, 1, 0.08)
        Column {
            x: 20
            y: 12
            width: 544
            spacing: 6
            OptionRow {
                text: "Screen capture is async"
                ITEM_Switch {
                    anchors.right: parent.right
                    checkedStart: tarvo.screenCaptureIsAsync
                    onClicked: { tarvo.screenCaptureIsAsync = checkedRead; root.askRestartOnce("async") }
                }
            }
            OptionRow {
                text: "Downsize screen capture"
                ITEM_Switch {
                    anchors.right: parent.right
                    checkedStart: tarvo.downsizeCapture
                    onClicked: { tarvo.downsizeCapture = checkedRead; root.askRestartOnce("downsize") }
                }
            }
            OptionRow {
                id: audioDebugRow
                readonly property int connectionState: typeof audioDebugClient === "undefined" ? 0 : audioDebugClient.serverConnectionState
                text: "Audio debugger (%1)".arg(connectionState === 2 ? "Connected" : (connectionState === 1 ? "Connecting..." : "not connected"))
                ITEM_TextIP {
                    id: debugIp
                    objectName: "debugIp"
                    anchors.right: debugButton.left
                    anchors.rightMargin: 12
                    anchors.verticalCenter: parent.verticalCenter
                    width: 140
                    height: 30
                }
                ITEM_Button {
                    id: debugButton
                    objectName: "debugButton"
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    text: audioDebugRow.connectionState === 2 ? "Disconnect" : "Connect"
                    textSize: 11
                    horizontalPadding: 24
                    enabled: debugIp.valid && audioDebugRow.connectionState !== 1
                    onClicked: {
                        if (audioDebugRow.connectionState === 0)
                            audioDebugClient.connect(debugIp.ip)
                        else
                            audioDebugClient.disconnect()
                    }
                }
            }
        }
    }

    component OptionRow: Item {
        property alias text: label.text
        width: 544
        height: 40
        Text {
            id: label
            anchors.verticalCenter: parent.verticalCenter
            color: "#ffffff"
            font.family: Fonts.fontRegular.zvname
            font.pixelSize: 12
        }
    }
}
