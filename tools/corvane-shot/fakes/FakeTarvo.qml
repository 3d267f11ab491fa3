import QtQuick

// The application object as the screens see it: every property the screens bind to, with
// invokables that only record their calls in `calls` (name and arguments).
QtObject {
    id: tarvo
    property var calls: []
    function record(name, args) {
        calls = calls.concat([{ name: name, args: Array.prototype.slice.call(args) }])
    }
    function callCount(name) {
        return calls.filter(c => c.name === name).length
    }

    property QtObject selectedBridge: FakeBridge {}
    property bool connected: true
    property bool streaming: false
    property int appMode: 3
    property QtObject selectedArea: FakeArea {}
    property int capturing: -1
    property var shortcuts: ["Ctrl+Alt+S", "Ctrl+Alt+V", "Ctrl+Alt+G", "Ctrl+Alt+A", "Ctrl+Alt+1", "Ctrl+Alt+2", "Ctrl+Alt+3", "Ctrl+Alt+4", "Ctrl+Alt+R"]
    property bool captureBlocked: false
    property int bridgesFound: 1
    property int onboardingStep: -1
    property int preset: 1
    property bool withAudio: false
    property color leftGlowColor: "#ff5a1f"
    property color leftPlateColor: "#c2410c"
    property color rightGlowColor: "#7c3aed"
    property color rightPlateColor: "#5b21b6"
    property color middleGlowColor: "#db2777"
    property color middlePlateColor: "#9d174d"
    property bool audioEnabled: true
    property bool searching: false
    property bool showSplash: false
    property bool connectToNewBridge: false
    property real bridgeButtonTimer: 0.6
    property bool usingOpenCL: false
    property bool openSettings: false
    property bool showHelp: false
    property int settingsScreen: 0
    property string networkName: "Home network"
    property int colorPaletteIndex: 0
    property string appVersion: "1.4.2.0"
    property bool captureZoneResetted: true
    property bool firstCropZone: false
    property bool appUpdateAvailable: false
    property bool checkingForUpdate: false
    property string appUpdateVersion: "1.5.0.0"
    property bool installingUpdate: false
    property int lastCheckForUpdate: 12
    property bool mandatoryAppUpdate: false
    property int downloadProgress: 0
    property bool downloadUpdateError: false
    property bool connectingManually: false
    property string manualIP: ""
    property bool videoCaptureEnabled: true
    property bool onBoardingConnectToNewBridge: false
    property bool audioCaptureDriverNotLoaded: false
    property string licenses: "file:///usr/share/Corvane/LICENSES.html"
    property bool streamFeedbackAllowed: false
    property int applicationActive: 1
    property string supportCode: "3f2a9c1e-5b7d-4e21-9a0c-7d4e1b2c3a4f"
    property bool chooseEntertainmentArea: false
    property bool developerMode: false
    property bool loggingEnabled: true
    property int screenCaptureMode: 0
    // A Wayland session offers the PipeWire stream (mode 0) beside the X11 grab (mode 1); an X11
    // session the grab alone, whatever the mode.
    property bool waylandSession: true
    readonly property var screenCaptureMethods: waylandSession ? ["PipeWire", "X11"] : ["X11"]
    readonly property string screenCaptureMethod: waylandSession ? screenCaptureMethods[screenCaptureMode] : "X11"
    property bool screenCaptureIsAsync: true
    property bool downsizeCapture: true
    property string appLang: "en"
    property bool linkToZoneSupported: true
    property bool networkIsWireless: true
    property bool showWhatsNew: false
    property string whatsNewText: ""
    property bool appHasElevatedPrivileges: false
    property bool aiSupported: false
    property bool termsAccepted: false
    property bool pushLinkTimedOut: false
    property bool updateCheckFailed: false
    property bool updatesFromPackageManager: false

    signal beforeSceneEditing()
    signal afterSceneEditing()

    function onUIPresetChange() { record("onUIPresetChange", arguments) }
    function onUIWithAudioChange() { record("onUIWithAudioChange", arguments) }
    function onUILightsOnChange() { record("onUILightsOnChange", arguments) }
    function onLinkActivated(url) { record("onLinkActivated", arguments) }
    function onResetAllSettings() { record("onResetAllSettings", arguments) }
    function onLaunchMainWindow() { record("onLaunchMainWindow", arguments) }
    function onSyncingOverride(proceed) { record("onSyncingOverride", arguments) }
    function loadAudioCaptureDriver() { record("loadAudioCaptureDriver", arguments); return true }
    function quit() { record("quit", arguments) }
    function onSubmitFeedback(rating, message, streamingFeedback, cancel) { record("onSubmitFeedback", arguments) }
    function openLogFileExplorer() { record("openLogFileExplorer", arguments) }
    function generateAppDiagnostic() { record("generateAppDiagnostic", arguments) }
    function onBrightnessSliderPressed(pressed) { record("onBrightnessSliderPressed", arguments) }
    function linkEGToZone(index, scenes, zone) { record("linkEGToZone", arguments) }
    function unlinkEGFromZone(index) { record("unlinkEGFromZone", arguments) }
    // Read inside bindings, so it records nothing.
    property bool betaAccess: false
    function getBetaAccessStatus() { return betaAccess }
    function restart() { record("restart", arguments) }
    function deleteAllBridges(deleteStorage) { record("deleteAllBridges", arguments) }
    function setSelectedArea(index) { record("setSelectedArea", arguments) }
    function showTestMessage() { record("showTestMessage", arguments) }
}
