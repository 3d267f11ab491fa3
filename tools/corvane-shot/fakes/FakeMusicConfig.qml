import QtQuick

// The music configurator ("musicConfig"): palette edits recorded in `calls`.
QtObject {
    property var calls: []
    property int lightChannelCount: 0
    property real subtleAlphaLAB: 0.2
    property real subtleExpansionMin: 1.5
    property real subtleBassModLevel: 0.3
    property real subtleChannelAlphaUp: 0.4
    property real subtleChannelAlphaDown: 0.1
    property real subtleChannelShuffleAlpha: 0.05
    property real subtleOutputGain: 1.2
    property real moderateAlphaLAB: 0.2
    property real moderateExpansionMin: 1.5
    property real moderateBassModLevel: 0.3
    property real moderateChannelAlphaUp: 0.4
    property real moderateChannelAlphaDown: 0.1
    property real moderateChannelShuffleAlpha: 0.05
    property real moderateOutputGain: 1.2
    property real highAlphaLAB: 0.2
    property real highExpansionMin: 1.5
    property real highBassModLevel: 0.3
    property real highChannelAlphaUp: 0.4
    property real highChannelAlphaDown: 0.1
    property real highChannelShuffleAlpha: 0.05
    property real highOutputGain: 1.2
    property real intenseAlphaLAB: 0.2
    property real intenseExpansionMin: 1.5
    property real intenseBassModLevel: 0.3
    property real intenseChannelAlphaUp: 0.4
    property real intenseChannelAlphaDown: 0.1
    property real intenseChannelShuffleAlpha: 0.05
    property real intenseOutputGain: 1.2
    property int majorEventThresholdAlphaUpReductionTime: 500
    property real minorEventThresholdScaleMin: 1.1
    property real minorEventThresholdScaleMax: 1.6
    property real majorEventThresholdScaleMin: 1.8
    property real majorEventThresholdScaleMax: 2.5
    property real minorEventThresholdAlphaUp: 0.3
    property real minorEventThresholdAlphaDown: 0.05
    property real majorEventThresholdAlphaDown: 0.02
    property real majorEventThresholdAlphaUpScaleMin: 0.1
    property real majorEventThresholdAlphaUpScaleMax: 0.5
    property real expansionMax: 3
    property real volumeNormalizationAlphaDown: 0.01
    property real bassScaleMinBassModMin: 0.5
    property real bassScaleMaxBassModMin: 1
    property real bassScaleMinBassModMax: 1
    property real bassScaleMaxBassModMax: 2
    property bool useLAB: true
    property int anchorPitch: 69
    property int minFF: 24
    property int maxFF: 108
    property real ffCompressionThreshold: 0.5
    property real ffCompressionAlphaUp: 0.2
    property real ffCompressionAlphaDown: 0.05
    property real bpfGain: 1
    property real lhpfQScaler: 1
    property real bpfQScaler: 1
    property int lpfPeakValueHistorySize: 5
    property int cursorSets: 0
    property int cursorRestores: 0
    function setColorPickerCursor() { cursorSets += 1 }
    function restoreCursor() { cursorRestores += 1 }
    function createNewPalette(colors, uvs) { calls = calls.concat([{ name: "createNewPalette", args: [colors, uvs] }]) }
    function updatePalette(index, colors, uvs) { calls = calls.concat([{ name: "updatePalette", args: [index, colors, uvs] }]) }
    function deletePalette(index) { calls = calls.concat([{ name: "deletePalette", args: [index] }]) }
}
