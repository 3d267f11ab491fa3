import QtQuick

// A watched game as the process tracker publishes it.
QtObject {
    property string iconSource: ""
    property string gameTitle: "Game"
    property bool enabled: true
    property int preset: 2
    property int cardId: 1
    property int gamePreset: 0
    property bool audioEnabled: false
    property bool disableFullScreenOptimization: false
    property bool isSandboxedGame: false
    property int entertainmentAreaIdx: -1
    property bool aiDetectGameEventsEnabled: false
    property int aiSelectedAdapter: 0
    property int aiEffectIntensity: 0
}
