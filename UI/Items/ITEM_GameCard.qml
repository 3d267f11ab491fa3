import QtQuick
import "../Fonts"

// One watched game: its title, auto start and the options used while syncing it.
Rectangle {
    id: root
    property string iconSource
    property string gameTitle
    property bool enabledWrite: true
    property bool enabledRead: enabledWrite
    property int preset: 3
    property int gamePreset: 0
    property bool audioEnabled: false
    property bool disableFullScreenOptimization: false
    property int entertainmentAreaIdx: -1
    property bool isSandboxedGame: false
    property Item parentBoundToCheck: parent
    property bool aiDetectGameEventsEnabled: false
    property int aiSelectedAdapter: 0
    property int aiEffectIntensity: 0
    property int nextZ: 1
    readonly property string bold: Fonts.fontBold.zvname
    signal removed()
    signal dropListOpen()
    signal dropListClose()
    signal resetEntertainmentArea()

    function closeDropList() {
        intensityList.closeDropList()
        presetList.closeDropList()
        areaList.closeDropList()
        adapterList.closeDropList()
        aiIntensityList.closeDropList()
    }
    function raise(list) {
        list.z = nextZ
        nextZ += 1
        root.dropListOpen()
    }
    function lower(list) {
        list.z = 0
        root.dropListClose()
    }

    width: 584
    height: column.height + 40
    radius: 8
    color: Qt.rgba(1, 1, 1, 0.08)

    ITEM_ButtonClose {
        objectName: "removeButton"
        anchors.right: parent.right
        anchors.rightMargin: 12
        y: 12
        onClicked: root.removed()
    }
    Column {
        id: column
        x: 20
        y: 20
        width: 544
        spacing: 12
        Row {
            spacing: 12
            Image {
                width: 32
                height: 32
                asynchronous: true
                mipmap: true
                sourceSize.width: 256
                sourceSize.height: 256
                source: root.iconSource
            }
            Rectangle {
                width: 426
                height: 32
                radius: 4
                color: title.activeFocus ? "#ffffff" : "transparent"
                TextInput {
                    id: title
                    objectName: "titleInput"
                    property bool edited: false
                    property bool cancelled: false
                    anchors.fill: parent
                    anchors.leftMargin: 6
                    verticalAlignment: TextInput.AlignVCenter
                    text: root.gameTitle
                    maximumLength: 35
                    selectByMouse: true
                    clip: true
                    color: activeFocus ? "#000000" : "#999999"
                    font.family: Fonts.fontBold.zvname
                    font.weight: Font.Bold
                    font.pixelSize: 16
                    onTextEdited: edited = true
                    Keys.onEscapePressed: { cancelled = true; focus = false }
                    onAccepted: focus = false
                    onActiveFocusChanged: {
                        if (activeFocus) {
                            cancelled = false
                            return
                        }
                        if (edited && !cancelled)
                            root.gameTitle = text
                        edited = false
                        text = Qt.binding(() => root.gameTitle)
                    }
                }
            }
        }
        CardRow {
            text: qsTr("L-<font face='%1'>Auto start.</font> <span style='color: rgba(255, 255, 255, 0.7)'>Automatically start light sync in game mode when this game launches.</span>").arg(root.bold)
            ITEM_Switch {
                objectName: "autoStartSwitch"
                anchors.right: parent.right
                checkedStart: root.enabledWrite
                onCheckedReadChanged: {
                    root.enabledRead = checkedRead
                    if (!checkedRead)
                        root.closeDropList()
                }
            }
        }
        CardRow {
            text: qsTr("L-<font face='%1'>Use audio for effect. </font><span style='color: rgba(255, 255, 255, 0.7)'>When enabled, this will also use audio to determine effects.</span>").arg(root.bold)
            ITEM_Switch {
                anchors.right: parent.right
                enabledWrite: root.enabledRead
                checkedStart: root.audioEnabled
                onClicked: root.audioEnabled = checkedRead
            }
        }
        CardRow {
            z: 5
            text: qsTr("L-<font face='%1'>Intensity. </font><span style='color: rgba(255, 255, 255, 0.7)'>Select the light effects intensity for this game.</span>").arg(root.bold)
            ITEM_IntensityDropList {
                id: intensityList
                anchors.right: parent.right
                width: 115
                enabled: root.enabledRead
                parentBoundToCheck: root.parentBoundToCheck
                currentSelection: root.preset
                onCurrentSelectionChanged: root.preset = currentSelection
                onDropListOpen: root.raise(intensityList)
                onDropListClose: root.lower(intensityList)
            }
        }
        CardRow {
            z: 4
            text: qsTr("L-<font face='%1'>Preset. </font><span style='color: rgba(255, 255, 255, 0.7)'>Select which capture preset to use for this game.</span>").arg(root.bold)
            ITEM_GamePresetDropList {
                id: presetList
                anchors.right: parent.right
                width: 170
                listViewHeight: 216
                enabled: root.enabledRead
                parentBoundToCheck: root.parentBoundToCheck
                currentSelection: root.gamePreset
                onCurrentSelectionChanged: root.gamePreset = currentSelection
                onDropListOpen: root.raise(presetList)
                onDropListClose: root.lower(presetList)
            }
        }
        CardRow {
            z: 3
            text: qsTr("L-<font face='%1'>Entertainment Area. </font><span style='color: rgba(255, 255, 255, 0.7)'>Select which entertainment area to use for this game.</span>").arg(root.bold)
            ITEM_EntertainmentAreaDropList {
                id: areaList
                objectName: "areaList"
                anchors.right: parent.right
                width: 230
                enabled: root.enabledRead
                parentBoundToCheck: root.parentBoundToCheck
                currentSelection: root.entertainmentAreaIdx
                onCurrentSelectionChanged: {
                    if (currentSelection !== root.entertainmentAreaIdx) {
                        root.entertainmentAreaIdx = currentSelection
                        currentSelection = Qt.binding(() => root.entertainmentAreaIdx)
                    }
                }
                onDropListDelete: root.resetEntertainmentArea()
                onDropListOpen: root.raise(areaList)
                onDropListClose: root.lower(areaList)
            }
        }
        CardRow {
            visible: tarvo.aiSupported
            text: qsTr("L-<font face='%1'>A.I. enhanced light effects.</font> <span style='color: rgba(255, 255, 255, 0.7)'>When enabled Corvane will use artifical inteligence to detect specific games events and will generate special light effects accordingly. Note that it might affect your game performance negatively when used.</span>").arg(root.bold)
            ITEM_Switch {
                anchors.right: parent.right
                enabledWrite: root.enabledRead
                checkedStart: root.aiDetectGameEventsEnabled
                onClicked: root.aiDetectGameEventsEnabled = checkedRead
            }
        }
        CardRow {
            z: 2
            visible: tarvo.aiSupported
            text: qsTr("L-<font face='%1'>A.I. adapter.</font> <span style='color: rgba(255, 255, 255, 0.7)'>Select which adapter to run a.i. on for this game.</span>").arg(root.bold)
            ITEM_AdapterDropList {
                id: adapterList
                anchors.right: parent.right
                width: 300
                enabled: root.enabledRead && root.aiDetectGameEventsEnabled
                parentBoundToCheck: root.parentBoundToCheck
                currentSelection: root.aiSelectedAdapter
                onCurrentSelectionChanged: root.aiSelectedAdapter = currentSelection
                onDropListOpen: root.raise(adapterList)
                onDropListClose: root.lower(adapterList)
            }
        }
        CardRow {
            z: 1
            visible: tarvo.aiSupported
            text: qsTr("L-<font face='%1'>A.I. effects intensity.</font> <span style='color: rgba(255, 255, 255, 0.7)'>Select the intensity of a.i. effects for this game.</span>").arg(root.bold)
            ITEM_AIIntensityDropList {
                id: aiIntensityList
                anchors.right: parent.right
                width: 115
                enabled: root.enabledRead && root.aiDetectGameEventsEnabled
                parentBoundToCheck: root.parentBoundToCheck
                currentSelection: root.aiEffectIntensity
                onCurrentSelectionChanged: root.aiEffectIntensity = currentSelection
                onDropListOpen: root.raise(aiIntensityList)
                onDropListClose: root.lower(aiIntensityList)
            }
        }
    }

    component CardRow: Item {
        property alias text: label.text
        width: 544
        height: visible ? Math.max(label.height, 36) : 0
        // The text wraps before the row's control (the adapter list is as wide as the text).
        readonly property real controlWidth: {
            let widest = 0
            for (let i = 0; i < children.length; ++i) {
                if (children[i] !== label)
                    widest = Math.max(widest, children[i].width)
            }
            return widest
        }
        Text {
            id: label
            width: Math.min(300, parent.width - parent.controlWidth - 16)
            anchors.verticalCenter: parent.verticalCenter
            wrapMode: Text.WordWrap
            textFormat: Text.RichText
            color: "#ffffff"
            font.family: Fonts.fontRegular.zvname
            font.pixelSize: 12
        }
    }
}
