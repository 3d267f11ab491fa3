import QtQuick
import QtTest
import "qrc:/UI"
import "qrc:/UI/Items"

// The developer options panel and the music tuning window's validated fields.
Item {
    id: scene
    width: 704
    height: 720

    ITEM_Popup { id: popup_info; width: 704; height: 720; z: 10 }
    ITEM_DebugPanel { id: panel; x: 20; y: 20 }
    Component { id: musicWindow; DEBUG_MusicConfig {} }
    Component { id: aiWindow; DEBUG_AI {} }

    TestCase {
        name: "DeveloperScreens"
        when: windowShown

        function init() {
            popup_info.state = "Closed"
            settings.betaUser = true
            tarvo.betaAccess = true
            audioDebugClient.serverConnectionState = 0
            audioDebugClient.calls = []
        }

        function test_audioDebuggerButtonNeedsAPrivateAddressAndNoPendingConnection() {
            const ip = findChild(panel, "debugIp")
            const button = findChild(panel, "debugButton")
            ip.input.text = "8.8.8.8"
            verify(!button.enabled)
            ip.input.text = "192.168.1.30"
            verify(button.enabled)
            mouseClick(button)
            compare(audioDebugClient.calls, [["connect", "192.168.1.30"]])
            audioDebugClient.serverConnectionState = 1
            verify(!button.enabled)
            audioDebugClient.serverConnectionState = 2
            compare(button.text, "Disconnect")
            mouseClick(button)
            compare(audioDebugClient.calls[1], ["disconnect"])
        }

        function test_betaGroupFollowsBetaAccess() {
            verify(findChild(panel, "betaGroup").visible)
            settings.betaUser = false
            verify(!findChild(panel, "betaGroup").visible)
        }

        // The list shows the capture the mode takes in the session: on Wayland 0 the PipeWire
        // stream and 1 the X11 grab; on X11 the grab, the only one offered, for either mode.
        function test_captureModesAreNamedByWhatTheySelect_data() {
            return [{ tag: "wayland stream", wayland: true, mode: 0, title: "PipeWire", count: 2 },
                    { tag: "wayland grab", wayland: true, mode: 1, title: "X11", count: 2 },
                    { tag: "x11 mode 0", wayland: false, mode: 0, title: "X11", count: 1 },
                    { tag: "x11 mode 1", wayland: false, mode: 1, title: "X11", count: 1 }]
        }
        function test_captureModesAreNamedByWhatTheySelect(data) {
            const saved = tarvo.screenCaptureMode
            tarvo.waylandSession = data.wayland
            tarvo.screenCaptureMode = data.mode
            const list = findChild(panel, "captureModeList")
            compare(list.currentSelectionTitle, data.title)
            compare(list.count, data.count)
            tarvo.screenCaptureMode = saved
            tarvo.waylandSession = true
        }

        function test_restartIsAskedOnlyOnTheFirstChange() {
            const logging = findChild(panel, "loggingSwitch")
            mouseClick(logging)
            compare(popup_info.state, "Open")
            popup_info.state = "Closed"
            mouseClick(logging)
            compare(popup_info.state, "Closed")
        }

        function test_aiDurationsKeepTheirExtremesUntilReset() {
            const window = createTemporaryObject(aiWindow, null)
            const image = window.contentImage
            for (const v of [5.0, 3.0, 8.0, 4.0])
                image.infDuration = v
            compare(window.minimum.inf, 3.0)
            compare(window.maximum.inf, 8.0)
            image.resetMinMaxValues()
            compare(window.minimum.inf, Number.MAX_VALUE)
            compare(window.maximum.inf, 0.0)
        }

        function fieldOf(window, key) {
            return findChild(findChild(window.contentItem, "row_" + key), "field")
        }

        function test_musicFieldsValidateAndWriteOnConfirmation() {
            const window = createTemporaryObject(musicWindow, null)
            window.show()
            window.requestActivate()
            tryVerify(() => window.active)
            const alpha = fieldOf(window, "subtleAlphaLAB")
            musicConfig.subtleAlphaLAB = 0.2
            alpha.forceActiveFocus()
            alpha.text = "2"
            verify(!alpha.acceptableInput)
            compare(alpha.color, Qt.color("#ff0000"))
            keyClick(Qt.Key_Return)
            compare(musicConfig.subtleAlphaLAB, 0.2)
            alpha.text = "0.5"
            verify(alpha.acceptableInput)
            keyClick(Qt.Key_Return)
            compare(musicConfig.subtleAlphaLAB, 0.5)
        }

        function test_frequencyBoundsFollowTheTypedAnchorPitch() {
            const window = createTemporaryObject(musicWindow, null)
            fieldOf(window, "anchorPitch").text = "130"
            const minFF = fieldOf(window, "minFF")
            minFF.text = "130"
            verify(!minFF.acceptableInput)
            minFF.text = "129"
            verify(minFF.acceptableInput)
            const history = fieldOf(window, "lpfPeakValueHistorySize")
            history.text = "25"
            verify(!history.acceptableInput)
        }
    }
}
