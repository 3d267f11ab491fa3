import QtQuick
import CorvaneType 1.0
import SoftwarePlate 1.0
import "Fonts"
import "Items"
import "Effects"
import "Util"
import "Util/Util.js" as Util
import "Util/MainMenu.js" as Logic
import "Util/Links.js" as Links

// The daily screen: bridge state, the area card with its switch and brightness, the four modes
// with their intensities, the palettes of the Audio mode and the sync buttons.
Item {
    id: root
    property string appBackground: ""
    property bool use3ColorsGradient: true
    property int tutorialStep: -1
    property Item blurSource: content
    readonly property bool hasArea: tarvo.selectedArea !== null && tarvo.selectedArea.index >= 0
    readonly property bool someoneElseIsStreaming: tarvo.selectedArea !== null && tarvo.selectedArea.owner !== ""
    readonly property bool lightsOn: areaSwitch.checkedRead
    readonly property color mainCardTextColor: lightsOn && Logic.isLightPlate(tarvo.leftPlateColor) ? "#000000" : "#ffffff"
    signal openSettings()
    // The message cards end 60 above the bottom; the sync buttons lie below them, out of their way.
    readonly property int messageMargin: 60
    readonly property int syncButtonMargin: 12
    // Where the message cards at the bottom begin (the bottom itself while none shows): the sync
    // buttons sit below them, and the buttons' notices and the tutorial stay above them.
    readonly property real messageTop: Math.min(warningNotice.showing ? warningNotice.y + warningNotice.height - warningNotice.cardHeight : height,
                                                errorNotice.showing ? errorNotice.y + errorNotice.height - errorNotice.cardHeight : height)
    // The notice margin of a sync button of the mode panels (whose tops lie at the mode section's).
    function noticeMarginOver(button) {
        return Math.max(6, modeSection.y + button.y - messageTop + 6)
    }

    width: 472
    height: 720

    Connections {
        target: tarvo
        function onStreamingChanged() {
            root.appBackground = ""
            if (root.tutorialStep === 0 && tarvo.streaming)
                root.tutorialStep = 1
            if (root.tutorialStep === 1)
                tutorial.enabled = tarvo.streaming && tutorial.visible
            if (root.tutorialStep === 1 && !tarvo.streaming)
                tutorial.cancelPendingTransition()
        }
        function onOnboardingStepChanged() { if (tarvo.onboardingStep === 0) root.tutorialStep = 0 }
        function onApplicationActiveChanged() { if (root.tutorialStep === 1) root.tutorialStep = -1 }
    }

    // The sync handler of the Games, Audio and Video panels.
    function handleSync(button) {
        if (!button.checkableRead)
            return
        const wasStreaming = tarvo.streaming
        if (button.alreadySyncing)
            stopSyncPopup.state = "Open"
        else
            tarvo.streaming = !wasStreaming
        if (tarvo.streaming)
            root.use3ColorsGradient = true
        if (wasStreaming && !tarvo.streaming && tarvo.streamFeedbackAllowed && feedbackLoader.item)
            feedbackLoader.item.state = "Open"
    }

    Item {
        id: content
        anchors.fill: parent
        enabled: root.state !== "Choose_EA"

        Image {
            anchors.fill: parent
            visible: root.appBackground !== "" && root.lightsOn
            source: visible ? root.appBackground : ""
            fillMode: Image.PreserveAspectCrop
        }

        // Bridge line.
        Image { x: 60; y: 52; width: 24; height: 24; source: "Images/DailyUI/ICO_bridge.png" }
        Text {
            id: bridgeStatus
            x: 94
            y: 50
            text: tarvo.connected ? qsTr("L-<span style='color:#7bcc00'>Connected</span> to bridge")
                                  : qsTr("L-<span style='color:#e63535'>Disconnected</span> from bridge")
            textFormat: Text.RichText
            color: "#ffffff"
            font.family: Fonts.fontRegular.zvname
            font.pixelSize: 11
        }
        Text {
            x: 94
            anchors.top: bridgeStatus.bottom
            width: 200
            text: tarvo.selectedBridge ? tarvo.selectedBridge.name : ""
            textFormat: Text.PlainText
            elide: Text.ElideRight
            color: "#ffffff"
            font.family: Fonts.fontBold.zvname
            font.weight: Font.Bold
            font.pixelSize: 12
        }

        // Settings button, with a badge while there are unread messages or an update.
        BorderImage {
            id: settingsButton
            readonly property bool badge: usrmsg.unreadMessages || tarvo.appUpdateAvailable
            anchors.right: parent.right
            anchors.rightMargin: 60
            y: 48
            width: settingsLabel.implicitWidth + 36 + (badge ? 22 : 0)
            height: 32
            border { left: 40; right: 40; top: 0; bottom: 0 }
            source: "Images/DailyUI/BTN_settings.png"
            scale: settingsMouse.containsMouse ? 1.05 : 1
            Behavior on scale { NumberAnimation { duration: 60 } }
            Rectangle { anchors.fill: parent; radius: height / 2; color: "#ffffff"; opacity: 0.1; z: -1 }
            Text {
                id: settingsLabel
                x: 18
                anchors.verticalCenter: parent.verticalCenter
                text: qsTr("L-Settings")
                color: "#ffffff"
                font.family: Fonts.fontBold.zvname
                font.weight: Font.Bold
                font.pixelSize: 12
            }
            Rectangle {
                visible: settingsButton.badge
                anchors.left: settingsLabel.right
                anchors.leftMargin: 8
                anchors.verticalCenter: parent.verticalCenter
                width: 16
                height: 16
                radius: 3
                color: "#ffffff"
                Image { anchors.centerIn: parent; width: 12; height: 12; source: "Images/DailyUI/ICO_warning.png" }
            }
            MouseArea {
                id: settingsMouse
                anchors.fill: parent
                hoverEnabled: true
                cursorShape: Qt.PointingHandCursor
                onClicked: root.openSettings()
            }
        }

        // While disconnected: retry the connection.
        Rectangle {
            id: retryPanel
            visible: !tarvo.connected
            x: 60
            y: 100
            width: 352
            height: 96
            radius: 12
            color: Qt.rgba(1, 1, 1, 0.08)
            ITEM_Button {
                anchors.centerIn: parent
                visible: !tarvo.searching
                text: qsTr("L-Retry Connection")
                textSize: 14
                onClicked: tarvo.searching = true
            }
            Row {
                anchors.centerIn: parent
                visible: tarvo.searching
                spacing: 10
                ITEM_LoaderIcon {}
                Text {
                    text: qsTr("L-Searching for bridge...")
                    color: "#ffffff"
                    font.family: Fonts.fontRegular.zvname
                    font.pixelSize: 14
                }
            }
        }

        // While connected: the area card with the glow behind it.
        ITEM_MenuGlow {
            objectName: "menuGlow"
            visible: tarvo.connected && root.lightsOn
            width: 530
            height: 530
            x: areaCard.x + areaCard.width / 2 - width / 2
            y: areaCard.y + areaCard.height / 2 - height / 2
            use3ColorsGradient: root.use3ColorsGradient
            coveredWidth: areaCard.width
            // Lit, the plate is opaque but for its rounded corners.
            coveredOpaqueHeight: areaCard.gradientOpacity === 1 ? areaCard.height - 2 * areaCard.plateRadius : 0
        }
        Item {
            id: areaCard
            visible: tarvo.connected
            x: 60
            y: 100
            width: 352
            height: 96
            state: slider.pressed ? "Slider_On" : (areaSwitch.checkedRead ? "Lights_On" : "Lights_Off")
            readonly property bool on: state !== "Lights_Off"
            // The live colours across the plate, left to right.
            readonly property color gradientMiddle: root.use3ColorsGradient
                ? tarvo.middlePlateColor
                : Qt.rgba((tarvo.leftPlateColor.r + tarvo.rightPlateColor.r) / 2,
                          (tarvo.leftPlateColor.g + tarvo.rightPlateColor.g) / 2,
                          (tarvo.leftPlateColor.b + tarvo.rightPlateColor.b) / 2, 1)

            // The plate's colour, and the opacity of the live colours' gradient over it. Only the
            // fade to and from the unlit plate is animated: while the lights are on the colour
            // follows the live colours several times a second, and a colour animation restarted
            // each time would never end and keep the window redrawing at full rate.
            property color plateColour: on ? tarvo.leftPlateColor : Qt.rgba(1, 1, 1, 0.1)
            Behavior on plateColour {
                enabled: !areaCard.on
                ColorAnimation { objectName: "plateColourFade"; duration: 400; easing.type: Easing.InOutQuad }
            }
            property real gradientOpacity: on ? 1 : 0
            Behavior on gradientOpacity { NumberAnimation { duration: 400; easing.type: Easing.InOutQuad } }
            readonly property real plateRadius: 12

            // The plate drawn by the scene graph: a gradient of the scene graph, so that a new
            // colour changes the vertex colours instead of repainting an image on the GUI thread.
            // The software scene graph would fill the rounded gradient as a path at every new
            // colour: there one item paints the plate and its gradient. Only the form in use is
            // made, as a hidden item still updates its drawing with every colour.
            Loader {
                anchors.fill: parent
                active: GraphicsInfo.api !== GraphicsInfo.Software
                sourceComponent: Rectangle {
                    radius: areaCard.plateRadius
                    clip: true
                    color: areaCard.plateColour
                    Rectangle {
                        anchors.fill: parent
                        radius: areaCard.plateRadius
                        opacity: areaCard.gradientOpacity
                        gradient: Gradient {
                            orientation: Gradient.Horizontal
                            GradientStop { position: 0; color: tarvo.leftPlateColor }
                            GradientStop { position: 0.5; color: areaCard.gradientMiddle }
                            GradientStop { position: 1; color: tarvo.rightPlateColor }
                        }
                    }
                }
            }
            Loader {
                anchors.fill: parent
                active: GraphicsInfo.api === GraphicsInfo.Software
                sourceComponent: CorvaneSoftwarePlate {
                    radius: areaCard.plateRadius
                    color: areaCard.plateColour
                    gradientOpacity: areaCard.gradientOpacity
                    leftColor: tarvo.leftPlateColor
                    middleColor: areaCard.gradientMiddle
                    rightColor: tarvo.rightPlateColor
                }
            }
            Image {
                x: 16
                y: areaCard.on ? 16 : 36
                width: 24
                height: 24
                source: root.mainCardTextColor === "#000000" ? "Images/DailyUI/ICO_games_on.png" : "Images/DailyUI/ICO_games.png"
                Behavior on y { NumberAnimation { duration: 100; easing.type: Easing.InOutQuad } }
            }
            Text {
                id: areaName
                x: 50
                y: areaCard.on ? 12 : 30
                width: 210
                text: root.hasArea ? tarvo.selectedArea.name : ""
                textFormat: Text.PlainText
                elide: Text.ElideRight
                color: root.mainCardTextColor
                font.family: Fonts.fontBold.zvname
                font.weight: Font.Bold
                font.pixelSize: 16
                Behavior on y { NumberAnimation { duration: 100; easing.type: Easing.InOutQuad } }
            }
            Text {
                id: statusLine
                x: 50
                anchors.top: areaName.bottom
                width: 210
                textFormat: Text.PlainText
                elide: Text.ElideRight
                color: root.mainCardTextColor
                font.family: Fonts.fontRegular.zvname
                font.pixelSize: 11
                readonly property bool othersSync: root.someoneElseIsStreaming && !tarvo.streaming
                visible: areaCard.on || othersSync
                opacity: othersSync || slider.pressed ? 1 : 0.5
                text: {
                    if (!root.hasArea)
                        return ""
                    if (slider.pressed)
                        return Math.round(slider.value * 100) + "%"
                    if (othersSync)
                        return qsTr("L-Syncing with %1").arg(tarvo.selectedArea.owner)
                    if (tarvo.selectedArea.lights === 1)
                        return qsTr("L-1 light is on")
                    return qsTr("L-%1 lights are on").arg(tarvo.selectedArea.lights)
                }
            }
            Text {
                x: 50
                anchors.top: statusLine.bottom
                visible: areaCard.on
                text: !tarvo.streaming && root.hasArea && tarvo.selectedArea.dynamicEnabled ? qsTr("L-Dynamics") : ""
                color: root.mainCardTextColor
                opacity: 0.5
                font.family: Fonts.fontRegular.zvname
                font.pixelSize: 11
            }
            MouseArea {
                // Opens the area chooser.
                id: cardButton
                property bool checked: false
                x: 0
                y: 0
                width: 281
                height: areaCard.on ? 72 : 96
                enabled: tarvo.connected
                cursorShape: Qt.PointingHandCursor
                onClicked: checked = true
            }
            ITEM_Switch {
                id: areaSwitch
                anchors.right: parent.right
                anchors.rightMargin: 16
                y: areaCard.state === "Lights_Off" ? 32 : 20
                checkedStart: root.hasArea && tarvo.connected
                              && (tarvo.streaming || tarvo.selectedArea.enabled || root.someoneElseIsStreaming)
                enabledWrite: tarvo.connected && root.hasArea && !root.someoneElseIsStreaming && areaCard.state !== "Slider_On"
                opacity: areaCard.state === "Slider_On" ? 0 : 1
                Behavior on opacity { NumberAnimation { duration: 200; easing.type: Easing.InOutQuad } }
                onClicked: {
                    if (!checkedRead)
                        tarvo.streaming = false
                    tarvo.selectedArea.enabled = checkedRead
                    tarvo.onUILightsOnChange()
                }
            }
            ITEM_Slider {
                id: slider
                visible: areaCard.on
                enabled: !root.someoneElseIsStreaming
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                height: areaCard.state === "Slider_On" ? 96 : 24
                radius: 12
                Behavior on height { NumberAnimation { duration: 200; easing.type: Easing.InOutQuad } }
                function modelValue() {
                    if (!root.hasArea)
                        return 0
                    return tarvo.streaming ? Logic.streamingToSlider(tarvo.selectedArea.streamingBrightness)
                                           : tarvo.selectedArea.groupBrightness
                }
                value: modelValue()
                onValueChanged: {
                    if (!pressed || !root.hasArea)
                        return
                    if (tarvo.streaming)
                        tarvo.selectedArea.streamingBrightness = Logic.sliderToStreaming(value)
                    else
                        tarvo.selectedArea.groupBrightness = value
                }
                onPressedChanged: {
                    tarvo.onBrightnessSliderPressed(pressed)
                    if (!pressed)
                        value = Qt.binding(modelValue)
                }
            }
        }

        // Mode buttons.
        Row {
            id: modeButtons
            y: 238
            anchors.horizontalCenter: parent.horizontalCenter
            spacing: 32
            ITEM_ButtonMode {
                id: scenesButton
                appMode: UIType.Scenes
                text: qsTr("L-Scenes")
                imageSourceOff: "Images/DailyUI/ICO_scenes.png"
                imageSourceOn: "Images/DailyUI/ICO_scenes_on.png"
                useNotification: true
                customEnabled: root.hasArea && !root.someoneElseIsStreaming && !tarvo.streaming
            }
            ITEM_ButtonMode {
                appMode: UIType.Games
                text: qsTr("L-Games")
                imageSourceOff: "Images/DailyUI/ICO_games.png"
                imageSourceOn: "Images/DailyUI/ICO_games_on.png"
                enabled: tarvo.videoCaptureEnabled
            }
            ITEM_ButtonMode {
                id: audioButton
                appMode: UIType.Audio
                text: qsTr("L-Audio")
                imageSourceOff: "Images/DailyUI/ICO_audio.png"
                imageSourceOn: "Images/DailyUI/ICO_audio_on.png"
                useNotification: true
                customEnabled: tarvo.audioEnabled
            }
            ITEM_ButtonMode {
                appMode: UIType.Video
                text: qsTr("L-Video")
                imageSourceOff: "Images/DailyUI/ICO_video.png"
                imageSourceOn: "Images/DailyUI/ICO_video_on.png"
                enabled: tarvo.videoCaptureEnabled
            }
        }
        ITEM_Notification_OnAction {
            objectName: "scenesNotice"
            // Why Scenes cannot be chosen: kept inside the window, its tip over the Scenes button.
            readonly property real scenesCenter: modeButtons.x + scenesButton.x + scenesButton.width / 2
            x: Math.max(8, Math.min(parent.width - width - 8, scenesCenter - width / 2))
            tipX: scenesCenter - x
            anchors.bottom: modeButtons.top
            enabled: scenesButton.notificationEnabled
            warning: true
            title: qsTr("L-Can't select scenes")
            description: tarvo.streaming ? qsTr("L-%1 is syncing").arg(root.hasArea ? tarvo.selectedArea.name : "")
                                         : qsTr("L-%1 is syncing with %2").arg(root.hasArea ? tarvo.selectedArea.name : "")
                                                                           .arg(root.hasArea ? tarvo.selectedArea.owner : "")
        }
        ITEM_Notification_Kext {
            x: modeButtons.x + audioButton.x + audioButton.width / 2 - width / 2 - 35
            anchors.bottom: modeButtons.top
            enabled: tarvo.audioCaptureDriverNotLoaded && (audioButton.isHovered || hovered)
        }

        // The mode section: four panels side by side, slid to the checked mode.
        Item {
            id: modeSection
            y: 307
            width: 472
            height: parent.height - y
            clip: true
            // A panel out of sight is hidden: every frame drawn, several a second while syncing,
            // would otherwise walk through the items of the other three modes.
            function inSight(panel) {
                return strip.x + panel.x < width && strip.x + panel.x + panel.width > 0
            }
            Item {
                id: strip
                x: Logic.modeStripX(tarvo.appMode)
                width: 1888
                height: parent.height
                Behavior on x { SmoothedAnimation { duration: 500; easing.type: Easing.OutExpo; velocity: -1 } }

                Item {
                    id: scenesPanel
                    objectName: "scenesPanel"
                    width: 472
                    height: parent.height
                    visible: modeSection.inSight(scenesPanel)
                    Loader {
                        x: 55
                        width: 375
                        height: 348
                        visible: tarvo.connected
                        asynchronous: true
                        source: "Items/ITEM_ScenePanel.qml"
                        onLoaded: {
                            item.glowEnabled = false
                            item.showLabel = true
                            item.useNotification = true
                            item.showSpecial = false
                            item.entertainmentSceneWidth = 170
                            item.sceneCardWidth = 108
                            item.sceneCardHeight = 108
                            item.sceneCellGap = 21
                            item.entertainmentSceneCellGap = 13
                            item.currentScene = Qt.binding(() => tarvo.appMode === UIType.Scenes ? tarvo.preset : -1)
                            item.sceneCardsEnabled = Qt.binding(() => root.hasArea && !root.someoneElseIsStreaming && !tarvo.streaming)
                            item.sceneSelected.connect((id, background, threeColours) => {
                                tarvo.preset = id
                                root.appBackground = background
                                root.use3ColorsGradient = threeColours
                            })
                        }
                    }
                }
                CaptureModePanel { id: gamesPanel; objectName: "gamesPanel"; x: 472; mode: UIType.Games; visible: modeSection.inSight(gamesPanel) }
                Item {
                    id: audioPanel
                    objectName: "audioPanel"
                    x: 944
                    width: 472
                    height: parent.height
                    visible: modeSection.inSight(audioPanel)
                    Column {
                        x: 60
                        y: 8
                        spacing: 14
                        IntensityRow { mode: UIType.Audio }
                        Text {
                            text: qsTr("L-color palette").toUpperCase()
                            color: "#ffffff"
                            opacity: 0.5
                            font.family: Fonts.fontBold.zvname
                            font.weight: Font.Bold
                            font.pixelSize: 11
                        }
                        GridView {
                            id: paletteGrid
                            width: 355
                            height: 150
                            cellWidth: 71
                            cellHeight: 71
                            clip: true
                            snapMode: GridView.SnapToRow
                            boundsBehavior: Flickable.StopAtBounds
                            model: modelColorPalette
                            delegate: ITEM_ColorPalette {
                                required property var modelData
                                required property int index
                                name: modelData.name
                                current: index === tarvo.colorPaletteIndex
                                userDefinedColor1: modelData.userDefinedColor[0]
                                userDefinedColor2: modelData.userDefinedColor[1]
                                userDefinedColor3: modelData.userDefinedColor[2]
                                userDefinedColor4: modelData.userDefinedColor[3]
                                userDefinedColor5: modelData.userDefinedColor[4]
                                createNewUserDefined: modelData.createNewUserDefined
                                onSelect: root.selectPalette(modelData, index)
                                onEdit: root.editPalette(modelData, index)
                            }
                            Rectangle {
                                visible: paletteGrid.count > 10
                                parent: paletteGrid
                                anchors.right: parent.right
                                width: 4
                                radius: 2
                                color: "#3e3e3e"
                                height: paletteGrid.visibleArea.heightRatio * paletteGrid.height
                                y: paletteGrid.visibleArea.yPosition * paletteGrid.height
                            }
                        }
                    }
                    ITEM_ButtonSync {
                        id: audioSync
                        anchors.horizontalCenter: parent.horizontalCenter
                        anchors.bottom: parent.bottom
                        anchors.bottomMargin: root.syncButtonMargin
                        noticeMargin: root.noticeMarginOver(audioSync)
                        enabled: tarvo.audioEnabled
                        onClicked: root.handleSync(audioSync)
                    }
                }
                CaptureModePanel { id: videoPanel; objectName: "videoPanel"; x: 1416; mode: UIType.Video; visible: modeSection.inSight(videoPanel) }
            }
        }

        ITEM_Notification_Warning {
            id: warningNotice
            anchors.horizontalCenter: parent.horizontalCenter
            anchors.bottom: parent.bottom
            anchors.bottomMargin: root.messageMargin
            enabled: usrmsg.warningMessage !== ""
        }
        ITEM_Notification_Error {
            id: errorNotice
            anchors.horizontalCenter: parent.horizontalCenter
            anchors.bottom: parent.bottom
            anchors.bottomMargin: root.messageMargin
            enabled: usrmsg.errorMessage !== ""
        }

        // First-use tutorial.
        ITEM_Notification {
            id: tutorial
            objectName: "tutorial"
            anchors.horizontalCenter: parent.horizontalCenter
            y: Math.min(root.tutorialStep === 0 ? 524 : 500, root.messageTop - height - 6)
            // The tip to play a video belongs to Video sync: in another mode it waits, hidden.
            visible: root.visible && tarvo.appMode !== UIType.Scenes && !Util.getBusyEntertainmentArea().busy
                     && (root.tutorialStep !== 1 || tarvo.appMode === UIType.Video)
            enabled: false
            showCloseButton: true
            transitionTime: 1000
            showPointer: root.tutorialStep === 0
            title: root.tutorialStep === 1 ? qsTr("L-Play a video!") : qsTr("L-Start syncing!")
            description: root.tutorialStep === 1
                ? Util.styleLinks(qsTr("L-Now try playing a video in full screen<br> (for example <a href='%1'>this one</a>)").arg(Links.sampleVideo))
                : qsTr("L-Tap here to sync lights")
            onClosed: root.tutorialStep = -1
            onLinkActivated: link => { Util.openLink(tarvo, link); root.tutorialStep = -1 }
            onVisibleChanged: {
                if (!visible) {
                    enabled = false
                    cancelPendingTransition()
                } else if (root.tutorialStep === 0) {
                    enabled = true
                    trigger = Qt.binding(() => !tarvo.streaming)
                } else if (root.tutorialStep === 1) {
                    enabled = tarvo.streaming
                }
            }
            Connections {
                target: root
                function onTutorialStepChanged() {
                    if (root.tutorialStep === -1) {
                        tutorial.enabled = false
                    } else if (root.tutorialStep === 0) {
                        tutorial.enabled = tutorial.visible
                        tutorial.trigger = Qt.binding(() => tutorial.visible && !tarvo.streaming)
                    } else {
                        tutorial.enabled = tutorial.visible && tarvo.streaming
                        tutorial.trigger = Qt.binding(() => tutorial.visible && tarvo.streaming)
                    }
                }
            }
        }
    }

    // Palette grid actions (the colour picker is the window's shared one).
    property int editedPaletteIndex: -1
    property bool editedPaletteIsNew: false
    function selectPalette(palette, index) {
        if (palette.createNewUserDefined) {
            if (!color_picker)
                return
            openPicker(index, true)
            color_picker.setDroplets([], 5, false)
            color_picker.openNew()
        } else {
            tarvo.colorPaletteIndex = index
        }
    }
    function editPalette(palette, index) {
        if (!color_picker)
            return
        openPicker(index, false)
        color_picker.setDroplets(Logic.dropletsFromPalette(palette.userDefinedColor, palette.uv), 5, false)
        color_picker.openEdit()
    }
    function openPicker(index, isNew) {
        editedPaletteIndex = index
        editedPaletteIsNew = isNew
        color_picker.label = qsTr("L-PALETTE PREVIEW")
        color_picker.showBrightnessSlider = false
        color_picker.labelIsEditable = false
        pickerAnswer.target = color_picker
    }
    Connections {
        id: pickerAnswer
        target: null
        // One answer, then disarmed; a handler that disarms itself can still be reached once
        // more by the same signal, so every handler first checks that it is armed.
        ignoreUnknownSignals: true
        function onAccept() {
            if (!pickerAnswer.target)
                return
            pickerAnswer.target = null
            const stored = Logic.paletteFromDroplets(color_picker.getDroplets())
            const index = root.editedPaletteIndex
            const palette = modelColorPalette[index]
            palette.userDefinedColor = stored.colours
            palette.uv = stored.uvs
            if (root.editedPaletteIsNew) {
                palette.createNewUserDefined = false
                musicConfig.createNewPalette(stored.colours, stored.uvs)
            } else {
                musicConfig.updatePalette(index, stored.colours, stored.uvs)
            }
            tarvo.colorPaletteIndex = index
        }
        function onCancel() { if (!pickerAnswer.target) return; pickerAnswer.target = null }
        function onRemove() {
            if (!pickerAnswer.target)
                return
            pickerAnswer.target = null
            if (!popup_info)
                return
            popup_info.desc = qsTr("L-<span style='color: rgba(255, 255, 255, 0.7)'>Are you sure that you want to permanently delete this palette?</span>")
            popup_info.okText = qsTr("L-Ok")
            popup_info.cancelText = qsTr("L-Cancel")
            popup_info.warning = true
            if (color_picker.visible)
                popup_info.blurSource = color_picker
            deleteAnswer.target = popup_info
            popup_info.state = "Open"
        }
    }
    Connections {
        id: deleteAnswer
        target: null
        // One answer, then disarmed; a handler that disarms itself can still be reached once
        // more by the same signal, so every handler first checks that it is armed.
        function onOk() {
            if (!deleteAnswer.target)
                return
            deleteAnswer.target = null
            musicConfig.deletePalette(root.editedPaletteIndex)
            if (color_picker.visible)
                color_picker.close()
            popup_info.restoreBlurSource()
        }
        function onCancel() {
            if (!deleteAnswer.target)
                return
            deleteAnswer.target = null
            if (color_picker.visible)
                popup_info.restoreBlurSource()
        }
    }

    // Area chooser: a cover over the menu and a page sliding in from the right.
    states: State {
        name: "Choose_EA"
        when: cardButton.checked || tarvo.chooseEntertainmentArea
        PropertyChanges { target: chooserCover; opacity: 1 }
        PropertyChanges { target: chooser; x: 0 }
    }
    transitions: Transition {
        NumberAnimation { properties: "opacity,x"; duration: 250; easing.type: Easing.InQuad }
    }
    Rectangle {
        id: chooserCover
        anchors.fill: parent
        color: "#101010"
        opacity: 0
        visible: opacity > 0
        MouseArea { anchors.fill: parent; hoverEnabled: true }
    }
    Item {
        id: chooser
        x: 472
        width: 472
        height: 720
        visible: x < 472
        function close() {
            cardButton.checked = false
            tarvo.chooseEntertainmentArea = false
        }
        Image {
            x: 60
            y: 50
            width: 32
            height: 32
            source: "Images/Onboarding/BTN_back.png"
            MouseArea { anchors.fill: parent; cursorShape: Qt.PointingHandCursor; onClicked: chooser.close() }
        }
        Text {
            id: chooserTitle
            x: 60
            y: 100
            text: qsTr("L-Choose entertainment area")
            color: "#ffffff"
            font.family: Fonts.fontBold.zvname
            font.weight: Font.Bold
            font.pixelSize: 20
        }
        Text {
            id: chooserInfo
            x: 60
            anchors.top: chooserTitle.bottom
            anchors.topMargin: 8
            width: 352
            text: Util.styleLinks(qsTr("L-You can configure additional areas or edit existing ones in the official Dravlen Qir app. <a href='%1'>App Store</a> <a href='%2'>Google Play Store</a>").arg(Links.appStore).arg(Links.playStore))
            textFormat: Text.RichText
            wrapMode: Text.WordWrap
            color: "#ffffff"
            opacity: 0.7
            linkColor: "#ffffff"
            font.family: Fonts.fontRegular.zvname
            font.pixelSize: 12
            onLinkActivated: link => Util.openLink(tarvo, link)
            HoverHandler { cursorShape: chooserInfo.hoveredLink !== "" ? Qt.PointingHandCursor : Qt.ArrowCursor }
        }
        GridView {
            id: areaGrid
            x: 60
            anchors.top: chooserInfo.bottom
            anchors.topMargin: 24
            width: 368
            height: 720 - y - 40
            cellWidth: 184
            cellHeight: 98
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            model: modelEntertainmentArea
            delegate: ITEM_DailyUI_EntertainmentArea {
                required property var modelData
                index: modelData.index
                name: modelData.name
                current: tarvo.selectedArea !== null && tarvo.selectedArea.index === modelData.index
                lights: modelData.enabled
                owner: modelData.owner ? modelData.owner : ""
                notifVisualParent: chooser
                notifMoveToCheck: areaGrid.contentY
                onSelected: {
                    tarvo.selectedArea = modelData
                    chooser.close()
                }
            }
            Rectangle {
                visible: areaGrid.count > 8
                parent: areaGrid
                anchors.right: parent.right
                width: 4
                radius: 2
                color: "#3e3e3e"
                height: areaGrid.visibleArea.heightRatio * areaGrid.height
                y: areaGrid.visibleArea.yPosition * areaGrid.height
            }
        }
    }

    // Asked before taking an area over from another application.
    Item {
        id: stopSyncPopup
        objectName: "stopSyncPopup"
        anchors.fill: parent
        state: "Closed"
        visible: state === "Open"
        onStateChanged: if (state === "Open") { stopSyncBlur.refresh(); stopSyncAnimation.restart() }
        Connections {
            target: CorvaneState
            function onAlreadySyncingChanged() { if (!CorvaneState.alreadySyncing) stopSyncPopup.state = "Closed" }
        }
        MouseArea { anchors.fill: parent; hoverEnabled: true }
        ITEM_BlurredSnapshot { id: stopSyncBlur; anchors.fill: parent; blurSource: content; active: stopSyncPopup.visible }
        Rectangle { anchors.fill: parent; color: "#ffffff"; opacity: 0.03 }
        Rectangle {
            id: stopSyncCard
            property real offset: 0
            transform: Translate { y: stopSyncCard.offset }
            anchors.centerIn: parent
            width: 352
            height: stopSyncText.height + 101
            radius: 8
            color: "#101010"
            Image { x: 16; y: 23; width: 24; height: 24; source: "Images/DailyUI/ICO_warning.png" }
            Text {
                id: stopSyncText
                x: 56
                y: 23
                width: 276
                text: qsTr("L-<span style='color: rgba(255, 255, 255, 0.7)'>Lights will stop syncing with</span> <font face='%1'>%2</font> <span style='color: rgba(255, 255, 255, 0.7)'>if you start light sync.</span>")
                      .arg(Fonts.fontBold.zvname).arg(Util.escapeHtml(Util.getBusyEntertainmentArea().owner || ""))
                textFormat: Text.RichText
                wrapMode: Text.WordWrap
                color: "#ffffff"
                font.family: Fonts.fontRegular.zvname
                font.pixelSize: 16
            }
            Row {
                anchors.bottom: parent.bottom
                anchors.bottomMargin: 20
                anchors.horizontalCenter: parent.horizontalCenter
                spacing: 10
                ITEM_PopupButton {
                    text: qsTr("L-Cancel")
                    bgColor: "#282828"
                    textColor: "#ffffff"
                    onClicked: { tarvo.onSyncingOverride(false); stopSyncPopup.state = "Closed" }
                }
                ITEM_PopupButton {
                    text: qsTr("L-Start anyway")
                    onClicked: {
                        tarvo.onSyncingOverride(true)
                        stopSyncPopup.state = "Closed"
                        tarvo.streaming = true
                    }
                }
            }
        }
        ParallelAnimation {
            id: stopSyncAnimation
            NumberAnimation { target: stopSyncCard; property: "opacity"; from: 0; to: 1; duration: 325; easing.type: Easing.InOutExpo }
            NumberAnimation { target: stopSyncCard; property: "offset"; from: 50; to: 0; duration: 325; easing.type: Easing.InOutBack }
        }
    }

    Loader {
        id: feedbackLoader
        anchors.fill: parent
        source: "POPUP_Feedback.qml"
        onLoaded: if (item.blurSource !== undefined) item.blurSource = content // qmllint disable type
    }

    // The four intensity tiles of a mode.
    component IntensityRow: Row {
        property int mode: 0
        spacing: 4
        ITEM_ButtonIntensity { appMode: parent.mode; preset: 0; text: qsTr("L-Subtle"); imageSource: "Images/DailyUI/ICO_subtle.png"; imageWidth: 24; imageHeight: 4 }
        ITEM_ButtonIntensity { appMode: parent.mode; preset: 1; text: qsTr("L-Normal"); imageSource: "Images/DailyUI/ICO_moderate.png"; imageWidth: 24; imageHeight: 10 }
        ITEM_ButtonIntensity { appMode: parent.mode; preset: 2; text: qsTr("L-Intense"); imageSource: "Images/DailyUI/ICO_high.png"; imageWidth: 24; imageHeight: 20 }
        ITEM_ButtonIntensity { appMode: parent.mode; preset: 3; text: qsTr("L-Ultra"); imageSource: "Images/DailyUI/ICO_intense.png"; imageWidth: 30; imageHeight: 20 }
    }

    // The Games and Video panels: intensities, the audio switch, the capture area and sync.
    component CaptureModePanel: Item {
        id: panel
        property int mode: 0
        width: 472
        height: modeSection.height
        Connections {
            target: tarvo
            function onAppModeChanged() { if (tarvo.appMode === panel.mode) flick.contentY = 0 }
        }
        Flickable {
            id: flick
            anchors.top: parent.top
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: syncButton.top
            anchors.bottomMargin: 8
            clip: true
            contentHeight: column.height + 16
            interactive: contentHeight > height + 40
            boundsBehavior: Flickable.StopAtBounds
            Column {
                id: column
                x: 60
                y: 8
                width: 352
                spacing: 16
                IntensityRow { mode: panel.mode }
                Item {
                    width: 352
                    height: Math.max(audioText.height, withAudioSwitch.height)
                    Text {
                        id: audioText
                        width: 280
                        text: qsTr("L-<font face='%1'>Use audio for effect. </font><span style='color: rgba(255, 255, 255, 0.7)'>When enabled, this will also use audio to determine effects.</span>").arg(Fonts.fontBold.zvname)
                        textFormat: Text.RichText
                        wrapMode: Text.WordWrap
                        color: "#ffffff"
                        font.family: Fonts.fontRegular.zvname
                        font.pixelSize: 12
                    }
                    ITEM_Switch {
                        id: withAudioSwitch
                        anchors.right: parent.right
                        checkedStart: tarvo.audioEnabled && tarvo.appMode === panel.mode && tarvo.withAudio
                        enabledWrite: tarvo.audioEnabled
                        onClicked: {
                            if (!tarvo.audioEnabled)
                                return
                            tarvo.withAudio = checkedRead
                            tarvo.onUIWithAudioChange()
                        }
                        HoverHandler { id: switchHover }
                    }
                    ITEM_Notification_KextSwitch {
                        anchors.top: withAudioSwitch.bottom
                        anchors.right: parent.right
                        anchors.rightMargin: -100
                        z: 10
                        enabled: tarvo.audioCaptureDriverNotLoaded && (switchHover.hovered || hovered)
                    }
                }
                Column {
                    visible: tarvo.firstCropZone
                    width: 352
                    spacing: 8
                    Text {
                        text: qsTr("L-capture area").toUpperCase()
                        color: "#ffffff"
                        opacity: 0.5
                        font.family: Fonts.fontBold.zvname
                        font.weight: Font.Bold
                        font.pixelSize: 11
                    }
                    Text {
                        width: 352
                        text: qsTr("L-<span style='color: rgba(255, 255, 255, 0.7)'>Use</span><font face='%1'> Keyboard shortcuts</font><span style='color: rgba(255, 255, 255, 0.7)'> to manually set the capture area on your screen or reset to full screen.</span>").arg(Fonts.fontBold.zvname)
                        textFormat: Text.RichText
                        wrapMode: Text.WordWrap
                        color: "#ffffff"
                        font.family: Fonts.fontRegular.zvname
                        font.pixelSize: 12
                    }
                    ITEM_Button {
                        text: qsTr("L-Reset to full screen")
                        textSize: 12
                        bgColor: "#33ffffff"
                        textColor: "#ffffff"
                        enabled: !tarvo.captureZoneResetted
                        onClicked: tarvo.captureZoneResetted = true
                    }
                }
            }
        }
        Image {
            visible: flick.interactive
            anchors.bottom: syncButton.top
            width: 472
            height: 40
            source: "Images/DailyUI/IMG_GradiantScroll.png"
        }
        ITEM_ButtonSync {
            id: syncButton
            anchors.horizontalCenter: parent.horizontalCenter
            anchors.bottom: parent.bottom
            anchors.bottomMargin: root.syncButtonMargin
            noticeMargin: root.noticeMarginOver(syncButton)
            onClicked: root.handleSync(syncButton)
        }
    }
}
