import QtQuick

// The scene card controller ("sceneCardController") as the screens read it.
QtObject {
    property bool loading: false
    property bool creatingNewScene: false
    property int currentScene: -1
    property var calls: []
    function record(name, args) { calls = calls.concat([{ name: name, args: Array.prototype.slice.call(args) }]) }
    function brightnessChanged(id, brightness) { record("brightnessChanged", arguments) }
    function zoneBrightnessChanged(brightness) { record("zoneBrightnessChanged", arguments) }
    function colorChanged(id, colours) { record("colorChanged", arguments) }
    function onOffChanged(id, on) { record("onOffChanged", arguments) }
    function setScene(id) { record("setScene", arguments) }
    function getNewSceneColorPickerData() { record("getNewSceneColorPickerData", arguments); return [] }
    function cancelNewScene() { record("cancelNewScene", arguments) }
    function createNewScene(name, labelWasEdited, data) { record("createNewScene", arguments) }
    function deleteScene(id) { record("deleteScene", arguments) }
    function playScene(id) { record("playScene", arguments) }
    function stopScene(id) { record("stopScene", arguments) }
}
