import QtQuick
import QtTest
import CorvaneType 1.0

// The main window's wiring: the page shown, the width that follows it, the stored scale, the
// developer page and the shell's functions that the program calls.
TestCase {
    name: "ApplicationWindow"
    when: true

    property var window: null

    // The window's screen geometry comes from its screen: the runner's first screen is large
    // enough for every size below, the second one is 1000 pixels high.
    function initTestCase() {
        const component = Qt.createComponent("qrc:/UI/Application.qml")
        verify(component.status === Component.Ready, component.errorString())
        window = component.createObject(null)
        verify(window !== null)
        compare(window.screenGeom.height, 2160)
    }
    function cleanupTestCase() {
        window.destroy()
    }
    function init() {
        tarvo.connectToNewBridge = false
        tarvo.showHelp = false
        tarvo.onboardingStep = -1
        tarvo.openSettings = false
        settings.appScale = 1.0
        window.setWindowGeometry(0, 0, 472, 720, 1.0)
    }

    function test_openingTheSettingsWidensTheWindowAtTheSameHeight() {
        tarvo.openSettings = true
        compare(window.pageIndex, 1)
        compare(window.width, 1004)
        compare(window.height, 720)
        tarvo.openSettings = false
        compare(window.width, 472)
    }

    function test_storedScaleWidensBothPages() {
        settings.appScale = 1.5
        window.resizeAndRescale(0, 1080)
        compare(window.width, 708)
        tarvo.openSettings = true
        compare(window.width, 1506)
        compare(window.height, 1080)
        fuzzyCompare(window.contentScale, 1.5, 1e-9)
        compare(window.maximumWidthAllTime, 1506)
    }

    function test_aScreenSmallerThanTheRequestCutsTheHeight() {
        window.visible = true
        window.setWindowGeometry(3840 + 100, 0, 472, 720, 1.0)
        tryCompare(window.screenGeom, "height", 1000)
        window.resizeAndRescale(0, 1080)
        compare(window.height, 1000)
        compare(window.width, Math.round(1000 / 720 * 472))
        compare(settings.appScale, 1.0)
        window.setWindowGeometry(0, 0, 472, 720, 1.0)
        tryCompare(window.screenGeom, "height", 2160)
        window.visible = false
    }

    function test_gripResizeStoresTheScale() {
        window.setGeometryFromDisplacement(30, 30, false, false)
        compare(window.height, 740)
        compare(window.width, 485)
        fuzzyCompare(settings.appScale, 740 / 720, 1e-9)
    }

    function test_onboardingAndHelpPages() {
        tarvo.onboardingStep = 2
        compare(window.pageIndex, 2)
        compare(window.width, 1218)
        tarvo.connectToNewBridge = true
        compare(window.pageIndex, 1)
        compare(window.width, 1004)
        tarvo.connectToNewBridge = false
        tarvo.showHelp = true
        compare(window.pageIndex, 3)
    }

    function test_leavingDeveloperModeLeavesTheDeveloperPage() {
        tarvo.developerMode = true
        tarvo.settingsScreen = UIType.DeveloperOptions
        tarvo.developerMode = false
        compare(tarvo.settingsScreen, UIType.About)
    }

    function test_blockerOpensAndClosesWithTheMessage() {
        tryVerify(() => window.blocker !== null)
        window.showBlocker(true, "Linking")
        compare(window.blocker.state, "Open")
        compare(window.blocker.desc, "Linking")
        window.showBlocker(false, "")
        compare(window.blocker.state, "Closed")
    }

    function test_yesNoQuestionsAreAnsweredOnce() {
        tryVerify(() => window.popup_info !== null)
        usrmsg.answers = []
        usrmsg.yesNoMessage = "Restore the lights?"
        compare(window.popup_info.state, "Open")
        compare(window.popup_info.desc, "Restore the lights?")
        window.popup_info.ok()
        window.popup_info.cancel()
        compare(usrmsg.answers, [true])
        usrmsg.yesNoMessage = ""
    }

    function test_backgroundImageGoesToTheMainMenu() {
        window.setBackgroundImage("Images/DailyUI/IMG_sunset_bay_bg.jpg")
        compare(window.menu_mainmenu.appBackground, "Images/DailyUI/IMG_sunset_bay_bg.jpg")
    }
}
