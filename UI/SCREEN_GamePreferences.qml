import QtQuick
import CorvaneType 1.0
import "Fonts"
import "Items"

// Settings screen: the global game options and one card per watched game.
Item {
    id: root
    property string title: qsTr("L-Game Preferences")
    property string description: qsTr("L-Set default behavior for each game that you play.")
    readonly property var cards: typeof modelGameCard === "undefined" || !modelGameCard ? [] : modelGameCard
    // Cards with auto start on, counted from the cards themselves.
    readonly property int enabledCount: cards.filter(c => c.enabled).length
    property ITEM_GameCard lastDropDownCard: null
    readonly property bool showSuggestion: settings.autoStartCorvaneSuggestion && enabledCount > 0 && !generalPreferences.registerForStartup
    readonly property string bold: Fonts.fontBold.zvname

    width: 704
    height: 720

    onVisibleChanged: if (lastDropDownCard) lastDropDownCard.closeDropList()

    // One answer per question, then the listener is disarmed.
    property string question: ""
    function ask(kind, desc, okText, cancelText) {
        if (!popup_info)
            return
        question = kind
        popup_info.desc = desc
        popup_info.okText = okText
        popup_info.cancelText = cancelText
        popup_info.warning = false
        answer.target = popup_info
        popup_info.state = "Open"
    }
    Connections {
        id: answer
        target: null
        // A handler that disarms itself can still be reached once more by the same signal, so
        // every handler first checks that it is armed.
        function onOk() {
            if (!answer.target)
                return
            answer.target = null
            if (root.question === "autoStart") {
                processtracker.onAcceptNewGameAutoTrack()
                tarvo.openSettings = true
                tarvo.settingsScreen = UIType.GamePreferences
            } else if (root.question === "ai") {
                settings.automaticDisplay = true
                settings.aiDetectGameEventsEnabled = true
            }
        }
        function onCancel() {
            if (!answer.target)
                return
            answer.target = null
            if (root.question === "ai")
                aiSwitch.setChecked(false)
        }
    }
    Connections {
        target: typeof processtracker === "undefined" ? null : processtracker
        ignoreUnknownSignals: true
        function onAutoStartSyncingGameNameChanged() {
            root.ask("autoStart",
                     qsTr("L-<span style='color: rgba(255, 255, 255, 0.7)'>Would you like to auto start syncing next time you play %1?</span>").arg(processtracker.autoStartSyncingGameName),
                     qsTr("L-Yes help me configure"), qsTr("L-No thanks"))
        }
    }
    function aiSwitchClicked(on) {
        const selected = (settings.displayList || []).filter(d => d.selected).length
        if (on && !settings.automaticDisplay && selected > 1) {
            ask("ai", qsTr("L-<span style='color: rgba(255, 255, 255, 0.7)'>AI enhanced light effects only works when you sync with a single display. If you continue, your currently selected sync displays will be reset to the primary display option.</span>"),
                qsTr("L-Ok"), qsTr("L-Cancel"))
            return
        }
        settings.aiDetectGameEventsEnabled = on
    }
    Timer {
        id: laterNotice
        interval: 16
        onTriggered: root.ask("later", qsTr("L-<span style='color: rgba(255, 255, 255, 0.7)'>You can always change it later in General Preferences.</span>"), qsTr("L-Ok"), "")
    }

    Flickable {
        id: flick
        x: 60
        width: 605
        height: root.height - y - 129
        contentWidth: 584
        contentHeight: options.height + 60 + (list.count > 0 ? list.height + 94 : 330) + (root.showSuggestion ? suggestion.height + 20 : 0)
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        Column {
            width: 584
            spacing: 20
            Rectangle {
                id: options
                objectName: "optionsPanel"
                z: 3
                width: 584
                height: optionsColumn.height + 40
                radius: 8
                color: Qt.rgba(1, 1, 1, 0.08)
                Column {
                    id: optionsColumn
                    x: 20
                    y: 20
                    width: 544
                    spacing: 12
                    OptionRow {
                        text: qsTr("L-Automatically add games you sync with to this list")
                        ITEM_Switch {
                            anchors.right: parent.right
                            checkedStart: settings.autoAddGames
                            onClicked: settings.autoAddGames = checkedRead
                        }
                    }
                    OptionRow {
                        visible: tarvo.aiSupported
                        text: qsTr("L-<font face='%1'>AI enhanced light effects.</font> <span style='color: rgba(255, 255, 255, 0.7)'>When enabled Corvane will use artifical inteligence to detect specific games events and will generate special light effects accordingly. Note that it might affect your game performance negatively when used.</span>").arg(root.bold)
                        ITEM_Switch {
                            id: aiSwitch
                            objectName: "aiSwitch"
                            anchors.right: parent.right
                            checkedStart: settings.aiDetectGameEventsEnabled
                            onClicked: root.aiSwitchClicked(checkedRead)
                        }
                    }
                    OptionRow {
                        z: 2
                        visible: tarvo.aiSupported && settings.aiDetectGameEventsEnabled
                        text: qsTr("L-<font face='%1'>AI adapter to use.</font>").arg(root.bold)
                        ITEM_AdapterDropList {
                            anchors.right: parent.right
                            width: 323
                            parentBoundToCheck: root
                            currentSelection: settings.aiSelectedAdapter
                            onCurrentSelectionChanged: {
                                if (currentSelection !== settings.aiSelectedAdapter)
                                    settings.aiSelectedAdapter = currentSelection
                                currentSelection = Qt.binding(() => settings.aiSelectedAdapter)
                            }
                        }
                    }
                    OptionRow {
                        z: 1
                        visible: settings.aiDetectGameEventsEnabled
                        text: qsTr("L-<font face='%1'>AI effects intensity.</font>").arg(root.bold)
                        ITEM_AIIntensityDropList {
                            anchors.right: parent.right
                            width: 115
                            parentBoundToCheck: root
                            currentSelection: settings.aiEffectIntensity
                            onCurrentSelectionChanged: {
                                if (currentSelection !== settings.aiEffectIntensity)
                                    settings.aiEffectIntensity = currentSelection
                                currentSelection = Qt.binding(() => settings.aiEffectIntensity)
                            }
                        }
                    }
                }
            }
            ITEM_Button {
                objectName: "addGame"
                text: qsTr("L-Add a game")
                textSize: 12
                onClicked: if (popup_add_game) popup_add_game.state = "Open"
            }
            Rectangle {
                id: suggestion
                objectName: "suggestion"
                visible: root.showSuggestion
                width: 584
                height: 60
                radius: 8
                color: Qt.rgba(1, 1, 1, 0.08)
                Image { x: 16; anchors.verticalCenter: parent.verticalCenter; width: 24; height: 24; source: "Images/DailyUI/ICO_info.png" }
                Text {
                    x: 52
                    width: 300
                    anchors.verticalCenter: parent.verticalCenter
                    wrapMode: Text.WordWrap
                    text: qsTr("L-This works best if Corvane starts on system startup")
                    color: "#ffffff"
                    font.family: Fonts.fontRegular.zvname
                    font.pixelSize: 12
                }
                Row {
                    anchors.right: parent.right
                    anchors.rightMargin: 16
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 8
                    ITEM_Button {
                        objectName: "suggestionYes"
                        text: qsTr("L-Yes")
                        textSize: 11
                        horizontalPadding: 24
                        onClicked: {
                            generalPreferences.registerForStartup = true
                            settings.autoStartCorvaneSuggestion = false
                        }
                    }
                    ITEM_Button {
                        objectName: "suggestionNo"
                        text: qsTr("L-No thanks")
                        textSize: 11
                        horizontalPadding: 24
                        bgColor: "#33ffffff"
                        textColor: "#ffffff"
                        onClicked: {
                            settings.autoStartCorvaneSuggestion = false
                            laterNotice.start()
                        }
                    }
                }
            }
            Image {
                visible: list.count === 0
                width: 335
                height: 316
                source: "Images/Settings/IMG_game_preferences.png"
            }
            ListView {
                id: list
                objectName: "gameList"
                visible: count > 0
                width: 584
                height: contentHeight
                interactive: false
                spacing: 12
                model: root.cards
                readonly property int topZ: count + 1
                delegate: ITEM_GameCard {
                    id: card
                    required property var modelData
                    required property int index
                    z: ListView.view.count - index
                    parentBoundToCheck: root
                    iconSource: modelData.iconSource
                    gameTitle: modelData.gameTitle
                    enabledWrite: modelData.enabled
                    preset: modelData.preset
                    gamePreset: modelData.gamePreset
                    audioEnabled: modelData.audioEnabled
                    disableFullScreenOptimization: modelData.disableFullScreenOptimization
                    isSandboxedGame: modelData.isSandboxedGame
                    entertainmentAreaIdx: modelData.entertainmentAreaIdx
                    aiDetectGameEventsEnabled: modelData.aiDetectGameEventsEnabled
                    aiSelectedAdapter: modelData.aiSelectedAdapter
                    aiEffectIntensity: modelData.aiEffectIntensity
                    onEnabledReadChanged: modelData.enabled = enabledRead
                    onPresetChanged: modelData.preset = preset
                    onGamePresetChanged: modelData.gamePreset = gamePreset
                    onAudioEnabledChanged: modelData.audioEnabled = audioEnabled
                    onDisableFullScreenOptimizationChanged: modelData.disableFullScreenOptimization = disableFullScreenOptimization
                    onGameTitleChanged: modelData.gameTitle = gameTitle
                    onAiDetectGameEventsEnabledChanged: modelData.aiDetectGameEventsEnabled = aiDetectGameEventsEnabled
                    onAiSelectedAdapterChanged: modelData.aiSelectedAdapter = aiSelectedAdapter
                    onAiEffectIntensityChanged: modelData.aiEffectIntensity = aiEffectIntensity
                    onEntertainmentAreaIdxChanged: {
                        if (entertainmentAreaIdx !== modelData.entertainmentAreaIdx) {
                            modelData.entertainmentAreaIdx = entertainmentAreaIdx
                            entertainmentAreaIdx = Qt.binding(() => modelData.entertainmentAreaIdx)
                        }
                    }
                    onRemoved: processtracker.onRemoveGameAutoTrack(modelData.cardId)
                    onResetEntertainmentArea: processtracker.onResetEntertainmentAreaIdx(modelData.cardId)
                    onDropListOpen: {
                        if (root.lastDropDownCard && root.lastDropDownCard !== card)
                            root.lastDropDownCard.closeDropList()
                        root.lastDropDownCard = card
                        card.z = ListView.view.topZ
                    }
                    onDropListClose: card.z = ListView.view.count - index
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
        radius: 3.5
        color: "#ffffff"
        opacity: 0.1
    }

    component OptionRow: Item {
        property alias text: label.text
        width: 544
        height: visible ? Math.max(label.height, 36) : 0
        Text {
            id: label
            width: 420
            anchors.verticalCenter: parent.verticalCenter
            wrapMode: Text.WordWrap
            textFormat: Text.RichText
            color: "#ffffff"
            font.family: Fonts.fontRegular.zvname
            font.pixelSize: 12
        }
    }
}
