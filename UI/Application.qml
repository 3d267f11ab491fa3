import QtQuick
import CorvaneType 1.0
import CustomQuickWindow 1.0
import "Items"
import "Effects"
import "Util"
import "Util/WindowGeometry.js" as Geometry

// The main window: chooses the page (main menu, settings, onboarding, help), keeps size and
// content scale in step with the screen, and owns the overlays every screen may open. The window
// class gives the screen geometry, the OS scale, the cursor and the visibility, and decides when
// resizeAndRescale and maximizeWindow run.
CorvaneWindow {
    id: applicationWindow

    // Geometry at scale 1; the window class of the program reads several of these by name.
    property int height_default: 720
    property int width_base_default: 472
    property int width_extended_default: 1004
    property int width_onBoarding_default: 1218
    readonly property int layoutClass: Geometry.layoutClass(pageIndex)
    readonly property int width_base: [width_base_default, width_extended_default, width_onBoarding_default][layoutClass]
    property int currentWidth_base: 472
    property int currentWidth_extended: 1004
    property int currentWidth_onBoarding: 1218
    property int maximumWidthAllTime: currentWidth_extended
    property int minimumHeight_default: 482
    property int maximumHeight_default: 1440
    readonly property int minimumWidth_base: [315, 672, 815][layoutClass]
    readonly property int maximumWidth_base: [944, 2008, 2436][layoutClass]
    property bool resizeLock: false
    readonly property bool isDebug: Qt.application.name === "QtQmlViewer" || Qt.application.name === "Qml Runtime"

    property real contentScale: 1.0

    // The page shown: 0 main menu, 1 settings, 2 onboarding, 3 help.
    readonly property int pageIndex: Geometry.pageIndex(tarvo.connectToNewBridge, tarvo.showHelp,
                                                        tarvo.onboardingStep, tarvo.openSettings)

    // Window-scope names the screens reach the shared overlays by.
    readonly property Item menu_mainmenu: mainMenuLoader.item as Item
    readonly property Item color_picker: colorPickerLoader.item as Item
    readonly property Item popup_info: popupInfoLoader.item as Item
    readonly property Item blocker: blockerLoader.item as Item
    readonly property Item popup_add_game: addGameLoader.item as Item
    readonly property Item default_scene_popup: settingsPage.defaultScenePopup

    // Settings screens in the order of UIType.SettingsSection.
    readonly property var settingsScreens: ["SCREEN_QirBridge.qml", "SCREEN_EntertainmentAreas.qml",
        "SCREEN_GeneralPreferences.qml", "SCREEN_DisplayPreferences.qml", "SCREEN_KeyboardShortcuts.qml",
        "SCREEN_CheckForUpdates.qml", "SCREEN_AboutThisApp.qml", "SCREEN_Messaging.qml",
        "SCREEN_Feedback.qml", "SCREEN_GamePreferences.qml", "SCREEN_AudioPreferences.qml",
        "SCREEN_DeveloperOptions.qml"]

    width: 472
    height: 720
    minimumWidth: 1
    minimumHeight: 1
    maximumWidth: 99999
    maximumHeight: 99999
    color: "#000000"
    flags: Qt.FramelessWindowHint | Qt.WindowSystemMenuHint | Qt.WindowMinimizeButtonHint | Qt.Window
    visible: isDebug
    title: qsTr("L-Corvane")

    // The settings panels slide in once per opening: every panel's animate flag but the
    // developer panel's.
    readonly property bool settingsPanelsAnimate: {
        for (let i = 0; i < settingsPanels.count - 1; ++i) {
            const panel = settingsPanels.itemAt(i)
            if (panel && !panel.animate)
                return false
        }
        return true
    }
    function rearmSettingsAnimations() {
        for (let i = 0; i < settingsPanels.count - 1; ++i)
            settingsPanels.itemAt(i).animate = true
    }

    // Window-button bookkeeping (maximised windows are restored before they minimise or close).
    property bool wasMaximizeBeforeMinimized: false
    property bool closeWindow: false
    property bool minimizedOnNextWindowedVisibility: false

    function isMaximizedOrFullScreen() {
        return visibility === Window.Maximized || visibility === Window.FullScreen
    }

    // Applies a computed geometry: window rectangle and content scale.
    function setWindowGeometry(x, y, width, height, scale) {
        applicationWindow.x = x
        applicationWindow.y = y
        applicationWindow.width = width
        applicationWindow.height = height
        applicationWindow.contentScale = scale
    }
    function applyGeometry(g) {
        currentWidth_base = g.widths[0]
        currentWidth_extended = g.widths[1]
        currentWidth_onBoarding = g.widths[2]
        setWindowGeometry(g.x, g.y, g.width, g.height, g.scale, g.widthUnadjusted, g.heightUnadjusted)
    }
    function screenState() {
        return { height: screenGeom.height, diffX: screenDiffPos.x, diffY: screenDiffPos.y,
                 xDir: xResizeDir, yDir: yResizeDir, devicePixelRatio: devicePixelRatio }
    }

    // Called on native resizes and page changes; the width follows from the height.
    function resizeAndRescale(requestedWidth, requestedHeight) {
        applyGeometry(Geometry.sizeForHeight(requestedHeight, Geometry.layoutClass(pageIndex), osScale,
                                             { x: x, y: y }, screenState()))
    }
    function maximizeWindow(move) {
        const h = Math.min(maximumHeight_default, screenGeom.height)
        resizeAndRescale(0, h * devicePixelRatio)
    }
    // Grip resizing: the only place the user's application scale is stored.
    function setGeometryFromDisplacement(dx, dy, moveX, moveY) {
        const g = Geometry.sizeForGrip(dx, dy, moveX, moveY, Geometry.layoutClass(pageIndex), osScale,
                                       { x: x, y: y, width: width, height: height }, screenState())
        settings.appScale = g.appScale
        applyGeometry(g)
    }
    function setBackgroundImage(source) {
        if (menu_mainmenu)
            menu_mainmenu.appBackground = source
    }
    function showBlocker(show, message) {
        if (!blocker)
            return
        if (show) {
            blocker.desc = message
            blocker.state = "Open"
        } else {
            blocker.state = "Closed"
        }
    }

    onPageIndexChanged: {
        resetNextResize = false
        if (isMaximizedOrFullScreen())
            resizeAndRescale(0, maximumHeight_default * osScale)
        else
            resizeAndRescale(Geometry.designWidths[Geometry.layoutClass(pageIndex)] * settings.appScale * osScale, height)
    }
    onOsScaleChanged: {
        if (isMaximizedOrFullScreen()) {
            maximizeWindow(false)
        } else {
            const s = settings.appScale * osScale
            resizeAndRescale(width_base * s, height_default * s)
        }
    }
    onWindowVisibilityChanged: {
        const windowed = visibility === Window.Windowed
        if (closeWindow && windowed) {
            closeWindow = false
            wasMaximizeBeforeMinimized = true
            closeTimer.start()
        } else if (windowed && wasMaximizeBeforeMinimized) {
            if (minimizedOnNextWindowedVisibility) {
                minimizedOnNextWindowedVisibility = false
                showMinimized()
            } else {
                wasMaximizeBeforeMinimized = false
                maximizeTimer.start()
            }
        }
    }
    Timer { id: closeTimer; interval: 16; onTriggered: applicationWindow.close() }
    Timer { id: maximizeTimer; interval: 16; onTriggered: applicationWindow.showMaximized() }

    Connections {
        target: tarvo
        function onDeveloperModeChanged() {
            if (!tarvo.developerMode && tarvo.settingsScreen === UIType.DeveloperOptions)
                tarvo.settingsScreen = UIType.About
        }
        function onShowWhatsNewChanged() {
            if (whatsNewLoader.item)
                whatsNewLoader.item.state = tarvo.showWhatsNew ? "Opened" : "Closed"
        }
    }
    // A yes/no question of the message manager goes to the shared popup; one answer, then disarm.
    Connections {
        target: typeof usrmsg === "undefined" ? null : usrmsg
        function onYesNoMessageChanged() {
            if (!popup_info || usrmsg.yesNoMessage === "")
                return
            popup_info.desc = usrmsg.yesNoMessage
            popup_info.okText = qsTr("L-Yes")
            popup_info.cancelText = qsTr("L-No thanks")
            popup_info.warning = false
            yesNoAnswer.target = popup_info
            popup_info.state = "Open"
        }
    }
    Connections {
        id: yesNoAnswer
        target: null
        // One answer, then disarmed; a handler that disarms itself can still be reached once
        // more by the same signal, so every handler first checks that it is armed.
        function onOk() { if (!yesNoAnswer.target) return; yesNoAnswer.target = null; usrmsg.onYesNoMessageAnswer(true) }
        function onCancel() { if (!yesNoAnswer.target) return; yesNoAnswer.target = null; usrmsg.onYesNoMessageAnswer(false) }
    }

    Item {
        id: content
        width: applicationWindow.width_base
        height: applicationWindow.height_default
        transformOrigin: Item.TopLeft
        scale: applicationWindow.contentScale

        Image {
            id: background
            width: 1004
            height: 720
            source: "Images/Settings/IMG_bg.png"
            fillMode: Image.Stretch
        }

        Item {
            id: pages
            anchors.fill: parent

            // Page 0: the main menu with the what's-new popup over it.
            Item {
                id: mainMenuPage
                width: 472
                height: 720
                visible: applicationWindow.pageIndex === 0
                Loader {
                    id: mainMenuLoader
                    anchors.fill: parent
                    source: "MENU_MainMenu.qml"
                }
                Connections {
                    target: mainMenuLoader.item
                    ignoreUnknownSignals: true
                    function onOpenSettings() {
                        applicationWindow.rearmSettingsAnimations()
                        tarvo.openSettings = true
                    }
                }
                Loader {
                    id: whatsNewLoader
                    anchors.fill: parent
                    active: tarvo.showWhatsNew || item !== null
                    source: "Items/ITEM_WhatsNewPopup.qml"
                    onLoaded: {
                        if (mainMenuLoader.item && item.blurSource !== undefined) // qmllint disable type
                            item.blurSource = mainMenuLoader.item.blurSource
                        item.state = tarvo.showWhatsNew ? "Opened" : "Closed"
                    }
                }
            }

            // Page 1: the settings menu and the section shown beside it.
            Item {
                id: settingsPage
                property Item defaultScenePopup: defaultScenesLoader.item as Item
                width: 1004
                height: 720
                visible: applicationWindow.pageIndex === 1
                Item {
                    id: settingsContent
                    anchors.fill: parent
                    Loader {
                        id: settingsMenuLoader
                        width: 300
                        height: 720
                        active: settingsPage.visible || item !== null
                        source: "MENU_Settings.qml"
                    }
                    Connections {
                        target: settingsMenuLoader.item
                        ignoreUnknownSignals: true
                        function onCloseMenu() { tarvo.openSettings = false }
                    }
                    Repeater {
                        id: settingsPanels
                        model: applicationWindow.settingsScreens
                        ITEM_SettingsPanel {
                            required property int index
                            required property string modelData
                            x: 300
                            visible: settingsPage.visible && tarvo.settingsScreen === index
                            screenSource: Qt.resolvedUrl(modelData)
                            animateCondition: applicationWindow.settingsPanelsAnimate
                        }
                    }
                }
                Loader {
                    id: defaultScenesLoader
                    anchors.fill: parent
                    active: settingsPage.visible || item !== null
                    source: "Items/ITEM_DefaultScenesPopup.qml"
                    onLoaded: if (item.blurSource !== undefined) item.blurSource = settingsContent // qmllint disable type
                }
                Loader {
                    id: newBridgeLoader
                    width: 1004
                    height: 720
                    active: tarvo.connectToNewBridge
                    visible: tarvo.connectToNewBridge
                    source: "POPUP_ConnectNewBridge.qml"
                    onLoaded: if (item.background !== undefined) item.background = settingsContent // qmllint disable type
                }
                Connections {
                    target: newBridgeLoader.item
                    ignoreUnknownSignals: true
                    function onDone() { tarvo.connectToNewBridge = false }
                }
            }

            // Page 2: first-run onboarding.
            Loader {
                id: onboardingLoader
                width: 1218
                height: 720
                active: applicationWindow.pageIndex === 2
                visible: active
                source: "SCREEN_Onboard.qml"
            }
            Connections {
                target: onboardingLoader.item
                ignoreUnknownSignals: true
                function onDone() { tarvo.onboardingStep = -1 }
                function onHelp() { tarvo.showHelp = true }
            }

            // Page 3: help for users without lights or bridge.
            Loader {
                id: helpLoader
                width: 1218
                height: 720
                active: applicationWindow.pageIndex === 3
                visible: active
                source: "SCREEN_HelpOnboard.qml"
            }
            Connections {
                target: helpLoader.item
                ignoreUnknownSignals: true
                function onClose() { tarvo.showHelp = false }
                function onSearch() { tarvo.onboardingStep = 1; tarvo.showHelp = false }
            }

            // Never shown; the blur effects of the pages need an item here.
            Rectangle { width: 1; height: 1; visible: false }
        }

        Loader {
            id: addGameLoader
            width: 1004
            height: 720
            // Only the game preferences open it: loaded with the settings page.
            active: applicationWindow.pageIndex === 1 || item !== null
            source: "POPUP_AddGame.qml"
            onLoaded: if (item.blurSource !== undefined) item.blurSource = pages // qmllint disable type
        }

        WINDOW_Header {
            id: header
            width: applicationWindow.width_base
            maximizeEnabled: true
            active: applicationWindow.active
            parentWindow: applicationWindow
            onStartMove: {
                applicationWindow.startSystemMove()
                if (typeof applicationWindow.onStartMoveWindow === "function")
                    applicationWindow.onStartMoveWindow()
            }
            onToggleMaximize: {
                if (applicationWindow.isMaximizedOrFullScreen())
                    applicationWindow.showNormal()
                else
                    applicationWindow.showMaximized()
            }
            onMinimize: {
                applicationWindow.wasMaximizeBeforeMinimized = applicationWindow.isMaximizedOrFullScreen()
                if (applicationWindow.wasMaximizeBeforeMinimized) {
                    applicationWindow.minimizedOnNextWindowedVisibility = true
                    applicationWindow.showNormal()
                } else {
                    applicationWindow.showMinimized()
                }
            }
            onClose: {
                applicationWindow.wasMaximizeBeforeMinimized = applicationWindow.isMaximizedOrFullScreen()
                if (!generalPreferences.closeButtonTerminate && applicationWindow.wasMaximizeBeforeMinimized) {
                    applicationWindow.closeWindow = true
                    applicationWindow.wasMaximizeBeforeMinimized = false
                    applicationWindow.showNormal()
                } else {
                    applicationWindow.close()
                }
            }
        }

        Loader {
            id: colorPickerLoader
            anchors.fill: parent
            // Built after the first frame: nothing opens it before the window shows.
            asynchronous: true
            source: "Items/ITEM_ColorPicker.qml"
            onLoaded: if (item.blurSource !== undefined) item.blurSource = Qt.binding(() => tarvo.openSettings // qmllint disable type
                ? settingsContent : (mainMenuLoader.item ? mainMenuLoader.item.blurSource : null))
        }
        Loader {
            id: popupInfoLoader
            anchors.fill: parent
            // Built after the first frame: nothing opens it before the window shows.
            asynchronous: true
            source: "Items/ITEM_Popup.qml"
            onLoaded: {
                item.defaultBlurSource = Qt.binding(() => tarvo.openSettings ? settingsContent
                    : (mainMenuLoader.item ? mainMenuLoader.item.blurSource : null))
                item.restoreBlurSource()
            }
        }

        Repeater {
            model: ["BottomRight", "BottomLeft", "TopRight"]
            WINDOW_Resizer {
                required property string modelData
                state: modelData
                x: modelData === "BottomLeft" ? 0 : applicationWindow.width_base - width
                y: modelData === "TopRight" ? 0 : applicationWindow.height_default - height
                enabled: applicationWindow.visibility === Window.Windowed || applicationWindow.visibility === Window.AutomaticVisibility
                onResizeBegin: applicationWindow.resizeLock = true
                onResizeEnd: applicationWindow.resizeLock = false
                onResize: (diffX, diffY) => applicationWindow.setGeometryFromDisplacement(
                    diffX, diffY, modelData === "BottomLeft", modelData === "TopRight")
            }
        }

        Loader {
            id: blockerLoader
            anchors.fill: parent
            // Built after the first frame: nothing opens it before the window shows.
            asynchronous: true
            source: "Items/ITEM_Blocker.qml"
            onLoaded: item.blurSource = Qt.binding(() => tarvo.openSettings ? settingsContent
                : (mainMenuLoader.item ? mainMenuLoader.item.blurSource : null))
        }
    }
}
