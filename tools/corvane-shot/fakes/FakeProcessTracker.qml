import QtQuick

// The process tracker ("processtracker") as the game screens use it; calls are recorded.
QtObject {
    property string autoStartSyncingGameName: ""
    property string appExtension: ".desktop"
    property url homeFolder: "file:///tmp"
    property var calls: []
    function record(name, args) { calls = calls.concat([{ name: name, args: Array.prototype.slice.call(args) }]) }
    function onCreateNewGameAutoTrack(path, sandboxTarget, sandboxName, method) { record("onCreateNewGameAutoTrack", arguments) }
    function onRemoveGameAutoTrack(id) { record("onRemoveGameAutoTrack", arguments) }
    function onAcceptNewGameAutoTrack() { record("onAcceptNewGameAutoTrack", arguments) }
    function onResetEntertainmentAreaIdx(id) { record("onResetEntertainmentAreaIdx", arguments) }
    function isASteamLink(url) { return String(url).endsWith(".sh") }
    function refreshProcessList() { record("refreshProcessList", arguments) }
}
