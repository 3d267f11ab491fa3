import QtQuick

// The music configurator ("musicConfig"): palette edits recorded in `calls`.
QtObject {
    property var calls: []
    property int lightChannelCount: 0
    property int cursorSets: 0
    property int cursorRestores: 0
    function setColorPickerCursor() { cursorSets += 1 }
    function restoreCursor() { cursorRestores += 1 }
    function createNewPalette(colors, uvs) { calls = calls.concat([{ name: "createNewPalette", args: [colors, uvs] }]) }
    function updatePalette(index, colors, uvs) { calls = calls.concat([{ name: "updatePalette", args: [index, colors, uvs] }]) }
    function deletePalette(index) { calls = calls.concat([{ name: "deletePalette", args: [index] }]) }
}
