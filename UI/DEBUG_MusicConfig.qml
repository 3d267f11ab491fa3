import QtQuick

// Developer window: every tuning value of the music analysis as an editable field; a value
// typed and confirmed is written to the music configurator at once.
Window {
    id: window
    width: 400
    height: 800
    minimumWidth: 400
    maximumWidth: 400
    minimumHeight: 800
    maximumHeight: 800
    title: "Music config"
    color: "#1e1e1e"
    visible: false

    readonly property real tiny: 0.00000001

    Flickable {
        id: flick
        width: 400
        height: 729
        contentWidth: 400
        contentHeight: 2750
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        Column {
            y: 32
            width: 400
            spacing: 10
            Repeater {
                model: [["Subtle", "subtle"], ["Moderate", "moderate"], ["High", "high"], ["Intense", "intense"]]
                Rectangle {
                    id: presetPanel
                    required property var modelData
                    x: 20
                    width: 360
                    height: 351
                    color: "#2a2a2a"
                    Text {
                        anchors.horizontalCenter: parent.horizontalCenter
                        y: 8
                        text: presetPanel.modelData[0]
                        color: "#ffffff"
                        font.pixelSize: 14
                    }
                    Column {
                        y: 40
                        width: parent.width
                        spacing: 8
                        ValueRow { label: "Alpha_LAB:"; key: presetPanel.modelData[1] + "AlphaLAB"; minimum: window.tiny; maximum: 1.0 }
                        ValueRow { label: "ExpansionMin:"; key: presetPanel.modelData[1] + "ExpansionMin" }
                        ValueRow { label: "BassModLevel:"; key: presetPanel.modelData[1] + "BassModLevel"; minimum: 0.0 }
                        ValueRow { label: "ChannelAlphaUp:"; key: presetPanel.modelData[1] + "ChannelAlphaUp"; minimum: window.tiny; maximum: 1.0 }
                        ValueRow { label: "ChannelAlphaDown:"; key: presetPanel.modelData[1] + "ChannelAlphaDown"; minimum: window.tiny; maximum: 1.0 }
                        ValueRow {
                            label: presetPanel.modelData[1] === "subtle" ? "ChannelSuffleAlpha:" : "ChannelShuffleAlpha:"
                            key: presetPanel.modelData[1] + "ChannelShuffleAlpha"; minimum: window.tiny; maximum: 1.0
                        }
                        ValueRow { label: "OutputGain:"; key: presetPanel.modelData[1] + "OutputGain"; minimum: 1.0; maxLength: 32767 }
                    }
                }
            }
            Column {
                width: 400
                spacing: 8
                ValueRow { label: "MajorEventThresholdAlphaUpReductionTime:"; key: "majorEventThresholdAlphaUpReductionTime"; isInteger: true; minimum: 0 }
                ValueRow { label: "MinorEventThresholdScaleMin:"; key: "minorEventThresholdScaleMin" }
                ValueRow { label: "MinorEventThresholdScaleMax:"; key: "minorEventThresholdScaleMax" }
                ValueRow { label: "MajorEventThresholdScaleMin:"; key: "majorEventThresholdScaleMin" }
                ValueRow { label: "MajorEventThresholdScaleMax:"; key: "majorEventThresholdScaleMax" }
                ValueRow { label: "MinorEventThresholdAlphaUp:"; key: "minorEventThresholdAlphaUp"; minimum: window.tiny; maximum: 1.0 }
                ValueRow { label: "MinorEventThresholdAlphaDown:"; key: "minorEventThresholdAlphaDown"; minimum: window.tiny; maximum: 1.0 }
                ValueRow { label: "MajorEventThresholdAlphaDown:"; key: "majorEventThresholdAlphaDown"; minimum: window.tiny; maximum: 1.0 }
                ValueRow { label: "MajorEventThresholdAlphaUpScaleMin:"; key: "majorEventThresholdAlphaUpScaleMin"; minimum: window.tiny; maximum: 1.0 }
                ValueRow { label: "MajorEventThresholdAlphaUpScaleMax:"; key: "majorEventThresholdAlphaUpScaleMax"; minimum: window.tiny; maximum: 1.0 }
                ValueRow { label: "ExpansionMax:"; key: "expansionMax"; minimum: 0.0 }
                ValueRow { label: "VolumeNormalizationAlphaDown:"; key: "volumeNormalizationAlphaDown"; minimum: window.tiny; maximum: 1.0 }
                ValueRow { label: "BassScaleMinBassModMin:"; key: "bassScaleMinBassModMin" }
                ValueRow { label: "BassScaleMaxBassModMin:"; key: "bassScaleMaxBassModMin" }
                ValueRow { label: "BassScaleMinBassModMax:"; key: "bassScaleMinBassModMax" }
                ValueRow { label: "BassScaleMaxBassModMax:"; key: "bassScaleMaxBassModMax" }
                Item {
                    width: 400
                    height: 24
                    Text { x: 20; anchors.verticalCenter: parent.verticalCenter; text: "UseLAB:"; color: "#ffffff"; font.pixelSize: 11 }
                    Rectangle {
                        objectName: "useLAB"
                        anchors.right: parent.right
                        anchors.rightMargin: 20
                        anchors.verticalCenter: parent.verticalCenter
                        width: 16
                        height: 16
                        color: musicConfig.useLAB ? "#7bcc00" : "#ffffff"
                        border.color: "#808080"
                        MouseArea { anchors.fill: parent; onClicked: musicConfig.useLAB = !musicConfig.useLAB }
                    }
                }
                ValueRow { id: anchorPitch; label: "AnchorPitch:"; key: "anchorPitch"; isInteger: true; minimum: 1; maximum: 143; maxLength: 3 }
                ValueRow { id: minFF; label: "MinFF:"; key: "minFF"; isInteger: true; minimum: 0; maximum: parseInt(anchorPitch.text) - 1; maxLength: 3 }
                ValueRow { label: "MaxFF:"; key: "maxFF"; isInteger: true; minimum: parseInt(minFF.text) + 1; maximum: parseInt(anchorPitch.text); maxLength: 3 }
                ValueRow { label: "FFCompressionThreshold:"; key: "ffCompressionThreshold"; minimum: 0.0; maximum: 1.0 }
                ValueRow { label: "FFCompressionAlphaUp:"; key: "ffCompressionAlphaUp"; minimum: window.tiny; maximum: 1.0 }
                ValueRow { label: "FFCompressionAlphaDown:"; key: "ffCompressionAlphaDown"; minimum: window.tiny; maximum: 1.0 }
                ValueRow { label: "BPFGain:"; key: "bpfGain"; minimum: 0.0 }
                ValueRow { label: "LHPFQScaler:"; key: "lhpfQScaler"; minimum: 0.0 }
                ValueRow { label: "BPFQScaler:"; key: "bpfQScaler"; minimum: 0.0 }
                ValueRow { label: "LPFPeakValueHistorySize (sec):"; key: "lpfPeakValueHistorySize"; isInteger: true; minimum: 1; maximum: 20; maxLength: 2 }
            }
        }
    }

    // A label and a field bound to one property of the music configurator; the field is red
    // while its text is not acceptable and writes the property when editing finishes.
    component ValueRow: Item {
        id: row
        property string label
        property string key
        property bool isInteger: false
        property real minimum: -Infinity
        property real maximum: Infinity
        property int maxLength: 12
        readonly property alias text: field.text
        readonly property alias acceptable: field.acceptableInput
        objectName: "row_" + key
        width: 360
        height: 20
        Text { x: 20; anchors.verticalCenter: parent.verticalCenter; text: row.label; color: "#ffffff"; font.pixelSize: 11 }
        Rectangle {
            anchors.right: parent.right
            anchors.rightMargin: 20
            width: 98
            height: 18
            color: "#ffffff"
            TextInput {
                id: field
                objectName: "field"
                anchors.fill: parent
                anchors.rightMargin: 3
                horizontalAlignment: TextInput.AlignRight
                verticalAlignment: TextInput.AlignVCenter
                font.pixelSize: 9
                maximumLength: row.maxLength
                color: acceptableInput ? "#000000" : "#ff0000"
                text: musicConfig[row.key] !== undefined ? String(musicConfig[row.key]) : ""
                validator: row.isInteger ? intValidator : doubleValidator
                onEditingFinished: musicConfig[row.key] = row.isInteger ? parseInt(text) : parseFloat(text)
            }
        }
        IntValidator {
            id: intValidator
            bottom: isFinite(row.minimum) ? row.minimum : -2147483647
            top: isFinite(row.maximum) ? row.maximum : 2147483647
        }
        DoubleValidator {
            id: doubleValidator
            bottom: row.minimum
            top: row.maximum
            notation: DoubleValidator.StandardNotation
            locale: "C"
        }
    }
}
