import QtQuick
import "Fonts"
import "Items"
import "Effects"

// Settings screen: language, screen-analysis quality, start-up and shut-down behaviour,
// notifications, background lighting, peripherals, remote control and the reset of all settings.
Item {
    id: root
    property string title: qsTr("L-General preferences")
    property string description: ""
    readonly property bool protectedSettings: generalPreferences.publicSettingsAreProtected && !tarvo.appHasElevatedPrivileges
    readonly property string bold: Fonts.fontBold.zvname

    width: 704
    height: 720

    // Language: a different language asks for a restart, then is stored.
    function pickLanguage(row) {
        const language = row - 1
        if (language !== generalPreferences.language && popup_info) {
            popup_info.desc = qsTr("L-<span style='color: rgba(255, 255, 255, 0.7)'>You need to</span> <font face='%1'>restart Corvane</font> <span style='color: rgba(255, 255, 255, 0.7)'>for the change to take effect.</span>").arg(bold)
            popup_info.okText = qsTr("L-Restart later")
            popup_info.cancelText = qsTr("L-Exit now")
            popup_info.warning = false
            restartAnswer.target = popup_info
            popup_info.state = "Open"
        }
        generalPreferences.language = language
        langList.currentSelection = Qt.binding(() => generalPreferences.language + 1)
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

    function performanceLabel(samples) {
        if (samples === 0)
            return qsTr("L-<font face='%1'>CPU</font> - low performance").arg(bold)
        if (samples === 1)
            return qsTr("L-<font face='%1'>CPU</font> - normal performance").arg(bold)
        return qsTr("L-<font face='%1'>CPU</font> - high performance").arg(bold)
    }

    Flickable {
        id: flick
        x: 60
        width: 605
        height: 579
        contentWidth: 584
        contentHeight: panels.height + 165
        clip: true
        Column {
            id: panels
            width: 584
            spacing: 20

            Panel {
                heading: qsTr("L-Language")
                height: 110
                z: 3
                Text {
                    x: 20
                    y: 62
                    text: qsTr("L-<font face='%1'>Choose language</font>").arg(root.bold)
                    textFormat: Text.RichText
                    color: "#ffffff"
                    font.family: Fonts.fontRegular.zvname
                    font.pixelSize: 12
                }
                ITEM_LangDropList {
                    id: langList
                    objectName: "languageList"
                    x: 314
                    y: 54
                    width: 250
                    parentBoundToCheck: root
                    currentSelection: generalPreferences.language + 1
                    onPicked: row => root.pickLanguage(row)
                }
            }

            Panel {
                id: capturing
                heading: qsTr("L-Capturing colors from the screen")
                height: 130 + captureText.height
                z: 2
                Text {
                    id: captureText
                    x: 20
                    y: 56
                    width: 544
                    wrapMode: Text.WordWrap
                    textFormat: Text.RichText
                    text: qsTr("L-<font face='%1'>Choose performance mode.</font> <span style='color: rgba(255, 255, 255, 0.7)'>Either your CPU or your GPU can calculate the synchronisation with your lights. We suggest you use the GPU when available.</span>").arg(root.bold)
                    color: "#ffffff"
                    font.family: Fonts.fontRegular.zvname
                    font.pixelSize: 12
                }
                Item {
                    id: cpuButton
                    objectName: "cpuButton"
                    x: 20
                    anchors.top: captureText.bottom
                    anchors.topMargin: 16
                    width: 250
                    height: 36
                    readonly property bool checked: !tarvo.usingOpenCL
                    onCheckedChanged: if (checked) tarvo.usingOpenCL = false
                    Rectangle { anchors.fill: parent; radius: 4; color: "#ffffff"; opacity: cpuButton.state === "Open" ? 0.22 : (cpuButton.checked ? 0.12 : 0.06) }
                    Text {
                        x: 12
                        anchors.verticalCenter: parent.verticalCenter
                        text: root.performanceLabel(generalPreferences.selectedTrimeanSamples)
                        textFormat: Text.RichText
                        color: "#ffffff"
                        font.family: Fonts.fontRegular.zvname
                        font.pixelSize: 12
                    }
                    Image {
                        anchors.right: parent.right
                        anchors.rightMargin: 12
                        anchors.verticalCenter: parent.verticalCenter
                        width: 13
                        height: 9
                        source: "Images/Settings/ICO_open.png"
                        rotation: cpuButton.state === "Open" ? 180 : 0
                    }
                    MouseArea {
                        anchors.fill: parent
                        cursorShape: Qt.PointingHandCursor
                        onClicked: {
                            cpuButton.state = cpuButton.state === "Open" ? "" : "Open"
                            generalPreferences.onUIPerformanceChange()
                        }
                    }
                    states: State { name: "Open" }
                    Item {
                        id: cpuList
                        objectName: "cpuList"
                        visible: cpuButton.state === "Open"
                        y: 38
                        width: 230
                        height: 108
                        z: 10
                        ZVDropShadowGB { anchors.fill: cpuListBackground; source: cpuListBackground; verticalOffset: 4; radius: 12; color: "#80000000" }
                        Rectangle { id: cpuListBackground; anchors.fill: parent; radius: 4; color: "#383838" }
                        Column {
                            Repeater {
                                model: 3
                                Item {
                                    required property int index
                                    objectName: "cpuOption" + index
                                    width: 230
                                    height: 36
                                    Rectangle { anchors.fill: parent; color: "#ffffff"; opacity: optionMouse.containsMouse ? 0.08 : 0 }
                                    Text {
                                        x: 12
                                        anchors.verticalCenter: parent.verticalCenter
                                        text: root.performanceLabel(index)
                                        textFormat: Text.RichText
                                        color: "#ffffff"
                                        font.family: Fonts.fontRegular.zvname
                                        font.pixelSize: 12
                                    }
                                    MouseArea {
                                        id: optionMouse
                                        anchors.fill: parent
                                        hoverEnabled: true
                                        onClicked: {
                                            cpuButton.state = ""
                                            generalPreferences.selectedTrimeanSamples = index
                                            generalPreferences.onUIPerformanceChange()
                                        }
                                    }
                                }
                            }
                        }
                    }
                }
            }

            Panel {
                id: behaviour
                heading: qsTr("L-App behavior")
                height: behaviourColumn.y + behaviourColumn.height + 24
                z: 1
                Column {
                    id: behaviourColumn
                    x: 20
                    y: 56
                    width: 544
                    spacing: 16
                    Text {
                        width: 544
                        wrapMode: Text.WordWrap
                        text: qsTr("L-If you want to configure the behavior of the lights when syncing stop, that option is available per entertainment area configuration in the mobile app.")
                        color: "#ffffff"
                        opacity: 0.7
                        font.family: Fonts.fontRegular.zvname
                        font.pixelSize: 12
                    }
                    SwitchRow {
                        objectName: "startupRow"
                        shared: true
                        text: qsTr("L-<font face='%1'>Start Corvane on system startup.</font> <span style='color: rgba(255, 255, 255, 0.7)'>When enabled this will automatically start up the Corvane app when your computer starts</span>").arg(root.bold)
                        checkedStart: generalPreferences.registerForStartup
                        enabledWrite: !root.protectedSettings
                        onToggled: on => generalPreferences.registerForStartup = on
                    }
                    SwitchRow {
                        id: startSyncRow
                        objectName: "startSyncRow"
                        shared: true
                        text: qsTr("L-<font face='%1'>Start syncing when Corvane launches.</font> <span style='color: rgba(255, 255, 255, 0.7)'>When enabled this will automatically start light sync when the Corvane app starts up</span>").arg(root.bold)
                        checkedStart: generalPreferences.startSyncAtStartup
                        enabledWrite: !generalPreferences.turnOnLightsAtStartup && !root.protectedSettings
                        onToggled: on => generalPreferences.startSyncAtStartup = on
                    }
                    Rectangle {
                        objectName: "modeChooser"
                        visible: generalPreferences.startSyncAtStartup
                        enabled: !root.protectedSettings
                        width: 544
                        height: 108
                        radius: 6
                        color: Qt.rgba(1, 1, 1, 0.04)
                        Text {
                            x: 16
                            y: 14
                            text: qsTr("L-Select the default syncing mode:")
                            color: "#ffffff"
                            opacity: 0.7
                            font.family: Fonts.fontRegular.zvname
                            font.pixelSize: 12
                        }
                        Row {
                            x: 16
                            y: 44
                            spacing: 10
                            Repeater {
                                model: [
                                    { text: qsTr("L-Last used"), icon: "Images/DailyUI/ICO_last_used.png", value: 3, width: 150 },
                                    { text: qsTr("L-Games"), icon: "Images/DailyUI/ICO_games.png", value: 0, width: 110 },
                                    { text: qsTr("L-Audio"), icon: "Images/DailyUI/ICO_audio.png", value: 1, width: 110 },
                                    { text: qsTr("L-Video"), icon: "Images/DailyUI/ICO_video.png", value: 2, width: 110 }
                                ]
                                Rectangle {
                                    id: entry
                                    required property var modelData
                                    readonly property bool checked: generalPreferences.syncStartupMode === entry.modelData.value
                                    objectName: "startupMode" + entry.modelData.value
                                    width: entry.modelData.width
                                    height: 48
                                    radius: 6
                                    color: entry.checked ? "#ffffff" : Qt.rgba(1, 1, 1, 0.08)
                                    scale: !entry.checked && modeMouse.containsMouse ? 1.05 : 1
                                    Row {
                                        anchors.centerIn: parent
                                        spacing: 8
                                        Item {
                                            width: 24
                                            height: 24
                                            anchors.verticalCenter: parent.verticalCenter
                                            Image { id: modeIcon; anchors.fill: parent; source: entry.modelData.icon; visible: !entry.checked }
                                            // The icons are white: on the white checked button they are drawn dark.
                                            Rectangle { id: modeIconInk; anchors.fill: parent; color: "#000000"; visible: false }
                                            ZVOpacityMask {
                                                anchors.fill: parent
                                                visible: entry.checked
                                                source: modeIconInk
                                                maskSource: modeIcon
                                            }
                                        }
                                        Text {
                                            anchors.verticalCenter: parent.verticalCenter
                                            // The buttons have fixed widths; a longer translation wraps to a second line.
                                            width: Math.min(implicitWidth, entry.modelData.width - 24 - 8 - 16)
                                            wrapMode: Text.Wrap
                                            maximumLineCount: 2
                                            elide: Text.ElideRight
                                            text: entry.modelData.text
                                            color: entry.checked ? "#000000" : "#ffffff"
                                            font.family: Fonts.fontBold.zvname
                                            font.weight: Font.Bold
                                            font.pixelSize: 12
                                        }
                                    }
                                    MouseArea {
                                        id: modeMouse
                                        anchors.fill: parent
                                        hoverEnabled: true
                                        cursorShape: Qt.PointingHandCursor
                                        onClicked: generalPreferences.syncStartupMode = entry.modelData.value
                                    }
                                }
                            }
                        }
                    }
                    SwitchRow {
                        id: turnOnRow
                        objectName: "turnOnRow"
                        text: qsTr("L-<font face='%1'>Turn on lights when Corvane launches.</font> <span style='color: rgba(255, 255, 255, 0.7)'>When enabled this will automatically turn on the lights when the Corvane app starts up</span>").arg(root.bold)
                        checkedStart: generalPreferences.turnOnLightsAtStartup
                        enabledWrite: !generalPreferences.startSyncAtStartup
                        onToggled: on => generalPreferences.turnOnLightsAtStartup = on
                    }
                    Rectangle {
                        visible: generalPreferences.turnOnLightsAtStartup
                        width: 544
                        height: 225
                        radius: 6
                        color: Qt.rgba(1, 1, 1, 0.04)
                        Text {
                            x: 16
                            y: 14
                            text: qsTr("L-Select the default scene:")
                            color: "#ffffff"
                            opacity: 0.7
                            font.family: Fonts.fontRegular.zvname
                            font.pixelSize: 12
                        }
                        Loader {
                            x: 5
                            y: 40
                            width: 534
                            height: 177
                            source: "Items/ITEM_ScenePanelV1.qml"
                            onLoaded: {
                                item.showSpecial = true
                                item.showLabel = false
                                item.currentScene = Qt.binding(() => generalPreferences.startupScene)
                                item.sceneSelected.connect(idx => generalPreferences.startupScene = idx)
                            }
                        }
                    }
                    SwitchRow {
                        text: qsTr("L-<font face='%1'>Turn off lights when Corvane is closed.</font> <span style='color: rgba(255, 255, 255, 0.7)'>When enabled this will automatically turn off the lights when the Corvane app is closed</span>").arg(root.bold)
                        checkedStart: generalPreferences.turnOffLightsAtShutdown
                        onToggled: on => generalPreferences.turnOffLightsAtShutdown = on
                    }
                    SwitchRow {
                        objectName: "notificationsRow"
                        text: qsTr("L-<font face='%1'>Enable desktop notifications.</font> <span style='color: rgba(255, 255, 255, 0.7)'>Get notified when there is an update available and when an entertainment area starts and stop syncing to content</span>").arg(root.bold)
                        checkedStart: generalPreferences.notificationsEnabled
                        onToggled: on => generalPreferences.notificationsEnabled = on
                    }
                    SwitchRow {
                        text: qsTr("L-<font face='%1'>Close button behavior.</font> <span style='color: rgba(255, 255, 255, 0.7)'>When enabled the close button will terminate the application; otherwise, it will hide it.<span style='color: rgba(255, 255, 255, 0.7)'></span>").arg(root.bold)
                        checkedStart: generalPreferences.closeButtonTerminate
                        onToggled: on => generalPreferences.closeButtonTerminate = on
                    }
                    SwitchRow {
                        visible: tarvo.appHasElevatedPrivileges
                        text: qsTr("L-<font face='%1'>Admin control.</font> <span style='color: rgba(255, 255, 255, 0.7)'>Share preferences mark by * among all users on the local computer and enable exclusive control by adminstrators.</span>").arg(root.bold)
                        checkedStart: generalPreferences.publicSettingsAreProtected
                        onToggled: on => generalPreferences.publicSettingsAreProtected = on
                    }
                }
            }

            Panel {
                heading: qsTr("L-Background lighting")
                height: lightingColumn.y + lightingColumn.height + 24
                Column {
                    id: lightingColumn
                    x: 20
                    y: 56
                    width: 544
                    spacing: 16
                    Text {
                        width: 544
                        wrapMode: Text.WordWrap
                        textFormat: Text.RichText
                        text: qsTr("L-<span style='color: rgba(255, 255, 255, 0.7)'>A minimum background light level irrespective of the screen content can be provided while syncing with games or videos. Set up the background lighting for each mode:</span>")
                        color: "#ffffff"
                        font.family: Fonts.fontRegular.zvname
                        font.pixelSize: 12
                    }
                    SwitchRow {
                        icon: "Images/DailyUI/ICO_games.png"
                        text: qsTr("L-<span style='color: rgba(255, 255, 255, 0.7)'>Use background lighting while playing </span><font face='%1'>games</font>").arg(root.bold)
                        checkedStart: generalPreferences.gamesBackgroundLighting !== 0
                        onToggled: on => generalPreferences.gamesBackgroundLighting = on ? 1 : 0
                    }
                    SwitchRow {
                        icon: "Images/DailyUI/ICO_video.png"
                        text: qsTr("L-<span style='color: rgba(255, 255, 255, 0.7)'>Use background lighting while playing </span><font face='%1'>videos</font>").arg(root.bold)
                        checkedStart: generalPreferences.videoBackgroundLighting !== 0
                        onToggled: on => generalPreferences.videoBackgroundLighting = on ? 1 : 0
                    }
                }
            }

            Panel {
                heading: qsTr("L-Peripherals Integration")
                height: peripheralsColumn.y + peripheralsColumn.height + 24
                Column {
                    id: peripheralsColumn
                    x: 20
                    y: 56
                    width: 544
                    spacing: 16
                    SwitchRow {
                        objectName: "razerRow"
                        text: qsTr("L-<font face='%1'>Syncing with your Razer peripherals.</font> <span style='color: rgba(255, 255, 255, 0.7)'>When enabled, it will automatically sync to the Razer peripherals when you start syncing.</span>").arg(root.bold)
                        checkedStart: generalPreferences.razerAvailable && generalPreferences.razerEnabled
                        enabledWrite: generalPreferences.razerAvailable
                        onToggled: on => generalPreferences.razerEnabled = on
                    }
                    SwitchRow {
                        text: qsTr("L-<font face='%1'>Syncing with your Corsair peripherals.</font> <span style='color: rgba(255, 255, 255, 0.7)'>When enabled, it will automatically sync to the Corsair peripherals when you start syncing.</span>").arg(root.bold)
                        checkedStart: generalPreferences.corsairAvailable && generalPreferences.corsairEnabled
                        enabledWrite: generalPreferences.corsairAvailable
                        onToggled: on => generalPreferences.corsairEnabled = on
                    }
                }
            }

            Panel {
                heading: qsTr("L-App connectivity")
                height: connectivityColumn.y + connectivityColumn.height + 24
                Column {
                    id: connectivityColumn
                    x: 20
                    y: 56
                    width: 544
                    SwitchRow {
                        text: qsTr("L-<font face='%1'>Remote control.</font> <span style='color: rgba(255, 255, 255, 0.7)'>When enabled, it will allow other applications running on the local computer to connect to the Corvane PC app and issue various commands (toggle syncing, change brightness etc...).</span>").arg(root.bold)
                        checkedStart: generalPreferences.publicControlEnabled
                        onToggled: on => generalPreferences.publicControlEnabled = on
                    }
                }
            }

            Item {
                width: 584
                height: 33 + 32
                Rectangle {
                    id: resetButton
                    objectName: "resetAll"
                    y: 33
                    width: resetLabel.implicitWidth + 44
                    height: 32
                    radius: 16
                    // The pill is white at 10 % (20 % hovered) behind the white label.
                    color: "transparent"
                    scale: resetMouse.containsMouse ? 1.02 : 1
                    Rectangle {
                        anchors.fill: parent
                        radius: 16
                        color: "#ffffff"
                        opacity: resetButton.enabled ? (resetMouse.containsMouse ? 0.2 : 0.1) : 0.05
                    }
                    Text {
                        id: resetLabel
                        anchors.centerIn: parent
                        text: qsTr("L-Reset all settings to defaults")
                        color: "#ffffff"
                        opacity: resetButton.enabled ? 1 : 0.5
                        font.family: Fonts.fontBold.zvname
                        font.weight: Font.Bold
                        font.pixelSize: 12
                    }
                    MouseArea {
                        id: resetMouse
                        anchors.fill: parent
                        hoverEnabled: true
                        cursorShape: Qt.PointingHandCursor
                        onClicked: tarvo.onResetAllSettings()
                    }
                }
            }
        }
    }
    Rectangle {
        visible: flick.contentHeight > flick.height
        x: flick.x + flick.width - 7
        y: flick.y + flick.visibleArea.yPosition * flick.height
        width: 7
        height: flick.visibleArea.heightRatio * flick.height
        radius: 3
        color: "#ffffff"
        opacity: 0.1
    }

    component Panel: Rectangle {
        property string heading
        width: 584
        radius: 8
        color: Qt.rgba(1, 1, 1, 0.08)
        Text {
            x: 20
            y: 22
            text: parent.heading
            color: "#ffffff"
            opacity: 0.5
            font.family: Fonts.fontBold.zvname
            font.weight: Font.Bold
            font.pixelSize: 16
        }
    }
    // A rich-text row with a switch; the switch starts from its property and reports every
    // user toggle. `shared` marks the preferences the administrator can share.
    component SwitchRow: Item {
        id: row
        property alias text: label.text
        property string icon: ""
        property bool shared: false
        property alias checkedStart: toggle.checkedStart
        property alias enabledWrite: toggle.enabledWrite
        readonly property alias toggle: toggle
        signal toggled(bool on)
        width: 544
        height: Math.max(label.height, 32)
        Image {
            id: rowIcon
            visible: row.icon !== ""
            width: visible ? 32 : 0
            height: 32
            source: row.icon
        }
        Text {
            id: label
            x: rowIcon.width + (rowIcon.visible ? 12 : 0)
            width: 471 - x
            wrapMode: Text.WordWrap
            textFormat: Text.RichText
            color: "#ffffff"
            font.family: Fonts.fontRegular.zvname
            font.pixelSize: 12
        }
        Text {
            visible: row.shared && tarvo.appHasElevatedPrivileges
            anchors.right: toggle.left
            anchors.rightMargin: 8
            text: "*"
            color: "#ffffff"
            font.pixelSize: 14
        }
        ITEM_Switch {
            id: toggle
            anchors.right: parent.right
            onClicked: row.toggled(checkedRead)
        }
    }
}
