import QtQuick

// The settings controller ("settings") with the names the screens bind to.
QtObject {
    property real appScale: 1.0
    property int syncDelay: 0
    property bool productsAndServicesEnabled: true
    property bool tipsAndRecommendationsEnabled: true
    property string lastFeedbackSentTime: ""
    property bool autoAddGames: true
    property bool dontAskAgainFeedback: false
    property bool autoStartCorvaneSuggestion: false
    property int selectedAudioDevice: 0
    property bool betaUser: false
    property var displayList: [
        { width: 2560, height: 1440, x: 0, y: 0, desc: "Desk monitor 27", selected: true, primary: true },
        { width: 1920, height: 1080, x: 2560, y: 360, desc: "Side monitor 24", selected: false, primary: false }
    ]
    property var selections: []
    function selectDisplay(index, selected) { selections = selections.concat([[index, selected]]) }
    property bool automaticDisplay: true
    property bool aiDetectGameEventsEnabled: false
    property int aiSelectedAdapter: 0
    property int aiEffectIntensity: 1
}
