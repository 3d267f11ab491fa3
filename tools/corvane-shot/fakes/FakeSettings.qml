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
    property var displayList: []
    property bool automaticDisplay: true
    property bool aiDetectGameEventsEnabled: false
    property int aiSelectedAdapter: 0
    property int aiEffectIntensity: 1
}
