import QtQuick
import QtTest
import "qrc:/UI"
import "qrc:/UI/Util/WindowGeometry.js" as Geometry

// Splash sizing, the update prompt's states, the check-for-updates screen and the About screen.
Item {
    id: scene
    width: 704
    height: 720

    SCREEN_CheckForUpdates { id: checkScreen }
    SCREEN_AboutThisApp { id: about; visible: false }
    Component { id: updatePrompt; LOADER_AppUpdate {} }

    TestCase {
        name: "UpdateScreens"
        when: windowShown

        function init() {
            tarvo.appUpdateAvailable = false
            tarvo.checkingForUpdate = false
            tarvo.installingUpdate = false
            tarvo.mandatoryAppUpdate = false
            tarvo.developerMode = false
            tarvo.downloadProgress = 0
            tarvo.updateCheckFailed = false
            tarvo.updatesFromPackageManager = false
        }

        function test_lastChecked_data() {
            return [
                { tag: "0 minutes", minutes: 0, text: "0 min ago." },
                { tag: "59 minutes", minutes: 59, text: "59 mins ago." },
                { tag: "60 minutes", minutes: 60, text: "1 hr ago." },
                { tag: "119 minutes", minutes: 119, text: "1 hr ago." },
                { tag: "120 minutes", minutes: 120, text: "2 hrs ago." },
                { tag: "1440 minutes", minutes: 1440, text: "1 day ago." },
                { tag: "2880 minutes", minutes: 2880, text: "2 days ago." },
                { tag: "43200 minutes", minutes: 43200, text: "1 month ago." },
                { tag: "525600 minutes", minutes: 525600, text: "1 year ago." },
                { tag: "two years", minutes: 2 * 525600, text: "2 years ago." }
            ]
        }
        function test_lastChecked(data) {
            compare(checkScreen.lastCheckedText(data.minutes), data.text)
        }

        function test_splash_data() {
            return [
                { tag: "scale 1.5 on 1200 px", appScale: 1.5, screen: 1200, ratio: 1, size: 525, scale: 1.5 },
                { tag: "scale 1.5 on 1000 px is cut", appScale: 1.5, screen: 1000, ratio: 1, size: 486, scale: 1000 / 720 },
                { tag: "scale 1 on 2160 px", appScale: 1, screen: 2160, ratio: 1, size: 700, scale: 2 },
                { tag: "scale 1 on 1440 px", appScale: 1, screen: 1440, ratio: 1, size: 465, scale: 1.33 },
                { tag: "scale 1 on 720 px", appScale: 1, screen: 720, ratio: 1, size: 234, scale: 0.67 },
                { tag: "scale 1 on 1080 px", appScale: 1, screen: 1080, ratio: 1, size: 350, scale: 1 },
                { tag: "scale 1 on a dense screen", appScale: 1, screen: 2160, ratio: 2, size: 350, scale: 1 }
            ]
        }
        function test_splash(data) {
            const g = Geometry.splashGeometry(data.appScale, data.screen, data.ratio)
            compare(g.size, data.size)
            fuzzyCompare(g.scale, data.scale, 1e-9)
        }

        function test_checkButtonFollowsTheUpdateState() {
            const button = findChild(checkScreen, "updateAction")
            compare(button.text, "L-Check for update")
            mouseClick(button)
            verify(tarvo.checkingForUpdate)
            verify(!button.enabled)
            tarvo.checkingForUpdate = false
            tarvo.appUpdateAvailable = true
            compare(button.text, "L-Install")
            tryVerify(() => button.visible)
            mouseClick(button)
            verify(tarvo.installingUpdate)
            verify(!tarvo.checkingForUpdate)
            compare(findChild(checkScreen, "updateStatus").color, Qt.color("#ff9600"))
        }

        // An installation the package manager updates is never offered the install; a check the
        // user asks for shows as running, and its failure says when it was tried.
        function test_readOnlyInstallationChecksButNeverInstalls() {
            tarvo.updatesFromPackageManager = true
            tarvo.appUpdateAvailable = true
            const button = findChild(checkScreen, "updateAction")
            compare(button.text, "L-Check for update")
            verify(findChild(checkScreen, "packageManager").visible)
            tarvo.appUpdateAvailable = false
            tryVerify(() => button.visible)
            mouseClick(button)
            verify(tarvo.checkingForUpdate)
            verify(!tarvo.installingUpdate)
            // The check fails at once: the busy state still shows for a moment.
            tarvo.updateCheckFailed = true
            tarvo.checkingForUpdate = false
            verify(!button.visible)
            const attempt = findChild(checkScreen, "failedAttempt")
            verify(!attempt.visible)
            tryVerify(() => button.visible)
            verify(attempt.visible)
            verify(attempt.text.startsWith("L-Tried at "), attempt.text)
            compare(findChild(checkScreen, "updateStatus").text, "L-Could not check for updates (1.4.2.0)")
        }

        function test_fifthLogoClickTurnsDeveloperModeOn() {
            about.logoClicks = 0
            for (let i = 0; i < 4; ++i)
                about.logoClicked()
            verify(!tarvo.developerMode)
            about.logoClicked()
            verify(tarvo.developerMode)
            compare(about.logoClicks, 0)
        }

        function test_updatePromptStates_data() {
            return [
                { tag: "optional", mandatory: false, installing: false, state: "UpdateNotRequired", later: true },
                { tag: "optional, downloading", mandatory: false, installing: true, state: "Checking", later: false },
                { tag: "required", mandatory: true, installing: false, state: "UpdateRequired", later: false },
                { tag: "required, downloading", mandatory: true, installing: true, state: "Downloading_UpdateRequired", later: false }
            ]
        }
        function test_updatePromptStates(data) {
            tarvo.mandatoryAppUpdate = data.mandatory
            tarvo.installingUpdate = data.installing
            const prompt = createTemporaryObject(updatePrompt, null)
            const content = prompt.contentItem.children[0]
            compare(content.state, data.state)
            compare(findChild(content, "laterButton").visible, data.later)
        }

        function test_updatePromptSizing() {
            const g = Geometry.updatePromptForHeight(1000, 1, { x: 0, y: 0 }, { height: 2000, diffX: 0, diffY: 0 })
            compare(g.height, 760)
            compare(g.width, 700)
            fuzzyCompare(g.scale, 2, 1e-9)
            compare(Geometry.updatePromptForHeight(100, 1, { x: 0, y: 0 }, { height: 2000, diffX: 0, diffY: 0 }).height, 254)
        }
    }
}
