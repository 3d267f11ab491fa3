import QtQuick

// The general preferences ("generalPreferences") with the names the screens bind to.
QtObject {
    property bool startSyncAtStartup: false
    property int syncStartupMode: 3
    property int gamesBackgroundLighting: 0
    property int videoBackgroundLighting: 0
    property bool turnOnLightsAtStartup: false
    property bool turnOffLightsAtShutdown: false
    property int startupScene: 0
    property bool closeButtonTerminate: false
    property bool razerAvailable: false
    property bool razerEnabled: false
    property bool corsairAvailable: false
    property bool corsairEnabled: false
    property int selectedTrimeanSamples: 1
    property int language: 0
    property bool registerForStartup: false
    property bool notificationsEnabled: true
    property bool publicSettingsAreProtected: false
    property bool publicControlEnabled: false
    property int performanceChanges: 0
    function onUIPerformanceChange() { performanceChanges += 1 }
}
