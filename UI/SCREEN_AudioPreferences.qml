import QtQuick
import "Fonts"
import "Items"

// Settings screen: which audio source to analyse, and the music light-channel count.
Item {
    id: root
    property string title: qsTr("L-Audio preferences")
    property string description: ""

    width: 704
    height: 720

    Column {
        x: 60
        y: 18
        spacing: 20
        Rectangle {
            id: sourcePanel
            z: 2
            width: 584
            height: sourceHeading.height + sourceText.height + deviceList.height + 80
            radius: 8
            color: Qt.rgba(1, 1, 1, 0.08)
            Text {
                id: sourceHeading
                x: 20
                y: 22
                text: qsTr("L-Audio device selection")
                color: "#ffffff"
                opacity: 0.5
                font.family: Fonts.fontBold.zvname
                font.weight: Font.Bold
                font.pixelSize: 16
            }
            Text {
                id: sourceText
                x: 20
                anchors.top: sourceHeading.bottom
                anchors.topMargin: 12
                width: 544
                wrapMode: Text.WordWrap
                textFormat: Text.RichText
                text: qsTr("L-<font face='%1'>Audio device that Corvane should sync your lights with.</font> <span style='color: rgba(255, 255, 255, 0.7)'>The signal captured on the selected audio device will be analysed and synchronised with your lights.</span>").arg(Fonts.fontBold.zvname)
                color: "#ffffff"
                font.family: Fonts.fontRegular.zvname
                font.pixelSize: 12
            }
            ITEM_AudioDeviceDropList {
                id: deviceList
                objectName: "audioDeviceList"
                x: 20
                anchors.top: sourceText.bottom
                anchors.topMargin: 12
                width: 440
                parentBoundToCheck: root
                currentSelection: settings.selectedAudioDevice
                onCurrentSelectionChanged: {
                    if (currentSelection !== settings.selectedAudioDevice)
                        settings.selectedAudioDevice = currentSelection
                    currentSelection = Qt.binding(() => settings.selectedAudioDevice)
                }
            }
        }
        Rectangle {
            z: 1
            width: 584
            height: musicHeading.height + musicText.height + channelList.height + 80
            radius: 8
            color: Qt.rgba(1, 1, 1, 0.08)
            Text {
                id: musicHeading
                x: 20
                y: 22
                text: qsTr("L-Music")
                color: "#ffffff"
                opacity: 0.5
                font.family: Fonts.fontBold.zvname
                font.weight: Font.Bold
                font.pixelSize: 16
            }
            Text {
                id: musicText
                x: 20
                anchors.top: musicHeading.bottom
                anchors.topMargin: 12
                width: 544
                wrapMode: Text.WordWrap
                textFormat: Text.RichText
                text: qsTr("L-<font face='%1'>Choose how many light channels to use.</font> <span style='color: rgba(255, 255, 255, 0.7)'>The music algorithm will generate a different light effect per channel.</span>").arg(Fonts.fontBold.zvname)
                color: "#ffffff"
                font.family: Fonts.fontRegular.zvname
                font.pixelSize: 12
            }
            ITEM_LightChannelDropList {
                id: channelList
                objectName: "channelList"
                x: 20
                anchors.top: musicText.bottom
                anchors.topMargin: 12
                parentBoundToCheck: root
                currentSelection: musicConfig.lightChannelCount
                onCurrentSelectionChanged: {
                    if (currentSelection !== musicConfig.lightChannelCount)
                        musicConfig.lightChannelCount = currentSelection
                    currentSelection = Qt.binding(() => musicConfig.lightChannelCount)
                }
            }
        }
    }
}
