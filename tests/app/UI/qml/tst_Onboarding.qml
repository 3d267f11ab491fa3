import QtQuick
import QtTest
import "qrc:/UI/Items"
import "qrc:/UI/Onboarding"
import "qrc:/UI/Util/Onboarding.js" as Logic

// The private-address field, the bridge page's button and the step pages.
Item {
    id: scene
    width: 1218
    height: 720

    ITEM_TextIP { id: field; x: 10; y: 10 }
    ONBOARD_Steps { id: steps; x: 400; y: 100 }
    SignalSpy { id: connects; target: steps; signalName: "connect" }

    TestCase {
        name: "Onboarding"
        when: windowShown

        function init() {
            field.clear()
            tarvo.calls = []
            tarvo.onboardingStep = 1
            tarvo.searching = false
            tarvo.connectingManually = false
            tarvo.connectToNewBridge = false
            tarvo.bridgesFound = 0
            tarvo.manualIP = ""
            connects.clear()
            tarvo.termsAccepted = false
            tarvo.pushLinkTimedOut = false
            findChild(findChild(steps, "step1"), "ipField").clear()
        }

        function test_privateAddresses_data() {
            return [
                { tag: "192.168.1.20", text: "192.168.1.20", valid: true },
                { tag: "10.0.0.1", text: "10.0.0.1", valid: true },
                { tag: "172.31.255.255", text: "172.31.255.255", valid: true },
                { tag: "172.16.0.1", text: "172.16.0.1", valid: true },
                { tag: "two digits with a leading zero", text: "10.05.0.1", valid: true },
                { tag: "172.32.0.1", text: "172.32.0.1", valid: false },
                { tag: "8.8.8.8", text: "8.8.8.8", valid: false },
                { tag: "192.168.1.256", text: "192.168.1.256", valid: false },
                { tag: "three digits with a leading zero", text: "10.010.0.1", valid: false },
                { tag: "prefix 192.168.1", text: "192.168.1", valid: false }
            ]
        }
        function test_privateAddresses(data) {
            field.input.text = data.text
            compare(field.valid, data.valid)
            compare(field.showsError, !data.valid)
        }

        function test_impossibleKeystrokesAreRefused() {
            mouseClick(field)
            verify(field.input.activeFocus)
            keyClick("8")
            compare(field.ip, "")
            keyClick("1")
            keyClick("9")
            keyClick("2")
            keyClick("a")
            compare(field.ip, "192")
            verify(field.showsError)
            for (const c of ".168.1.20")
                keyClick(c)
            compare(field.ip, "192.168.1.20")
            verify(field.valid)
            verify(!field.showsError)
        }

        function test_connectEnabled_data() {
            return [
                { tag: "searching", searching: true, manual: false, found: 2, text: "", valid: false, agreed: true, enabled: false },
                { tag: "manual connection running", searching: false, manual: true, found: 0, text: "10.0.0.1", valid: true, agreed: true, enabled: false },
                { tag: "bridges found, agreed", searching: false, manual: false, found: 2, text: "", valid: false, agreed: true, enabled: true },
                { tag: "bridges found, not agreed", searching: false, manual: false, found: 2, text: "", valid: false, agreed: false, enabled: false },
                { tag: "none found, empty field, not agreed (retry)", searching: false, manual: false, found: 0, text: "", valid: false, agreed: false, enabled: true },
                { tag: "none found, typed address, not agreed", searching: false, manual: false, found: 0, text: "10.0.0.1", valid: true, agreed: false, enabled: false },
                { tag: "none found, typed address, agreed", searching: false, manual: false, found: 0, text: "10.0.0.1", valid: true, agreed: true, enabled: true },
                { tag: "none found, partial address, agreed", searching: false, manual: false, found: 0, text: "10.0", valid: false, agreed: true, enabled: false },
                { tag: "search still running (-1)", searching: false, manual: false, found: -1, text: "", valid: false, agreed: true, enabled: false }
            ]
        }
        function test_connectEnabled(data) {
            compare(Logic.connectEnabled(data.searching, data.manual, data.found, data.text, data.valid, data.agreed), data.enabled)
        }

        function test_retrySearchGoesThroughTheTransientStep() {
            const page = findChild(steps, "step1")
            compare(findChild(page, "connectLabel").text, "L-Retry search")
            const seen = []
            const record = () => seen.push(tarvo.onboardingStep)
            tarvo.onboardingStepChanged.connect(record)
            mouseClick(findChild(page, "connectButton"))
            tarvo.onboardingStepChanged.disconnect(record)
            compare(seen, [99, 1])
            compare(connects.count, 0)
        }

        function test_typedAddressConnectsManuallyOnceAgreed() {
            const page = findChild(steps, "step1")
            const ip = findChild(page, "ipField")
            ip.input.text = "192.168.1.20"
            compare(findChild(page, "connectLabel").text, "L-Connect")
            verify(!page.canConnect)
            mouseClick(findChild(page, "termsBox"))
            verify(page.canConnect)
            mouseClick(findChild(page, "connectButton"))
            compare(tarvo.manualIP, "192.168.1.20")
            verify(tarvo.connectingManually)
            compare(connects.count, 1)
        }

        function test_aTimedOutPushLinkSearchesAgainAndSaysWhatTheSearchFound() {
            const page = findChild(steps, "step1")
            tarvo.termsAccepted = true
            tarvo.pushLinkTimedOut = true
            tarvo.searching = true
            tarvo.bridgesFound = -1
            compare(findChild(page, "searchStatus").text, "L-Searching for Qir bridges...")
            verify(!page.canConnect)
            // Nothing found: the wait that ran out is the reason, and the button searches again.
            tarvo.searching = false
            tarvo.bridgesFound = 0
            compare(findChild(page, "searchStatus").text,
                    "L-The push-link button was not pressed within 30 seconds. Search again to connect.")
            compare(findChild(page, "connectLabel").text, "L-Retry search")
            // The new search found the bridge again: the count, and Connect waits for its button once more.
            tarvo.searching = true
            tarvo.bridgesFound = -1
            compare(findChild(page, "searchStatus").text, "L-Searching for Qir bridges...")
            tarvo.searching = false
            tarvo.bridgesFound = 1
            compare(findChild(page, "searchStatus").text, "L-1 new Qir Bridge found!")
            compare(findChild(page, "connectLabel").text, "L-Connect")
            verify(page.termsAccepted, "the tick stays")
            mouseClick(findChild(page, "connectButton"))
            compare(connects.count, 1)
        }

        function test_agreementIsImpliedInThePopup() {
            tarvo.connectToNewBridge = true
            tarvo.bridgesFound = 1
            verify(findChild(steps, "step1").canConnect)
        }

        function test_statusText_data() {
            return [
                { tag: "searching", searching: true, found: -1, text: "L-Searching for Qir bridges..." },
                { tag: "one", searching: false, found: 1, text: "L-1 new Qir Bridge found!" },
                { tag: "two", searching: false, found: 2, text: "L-%1 new Qir Bridges found!".replace("%1", "2") }
            ]
        }
        function test_statusText(data) {
            tarvo.searching = data.searching
            tarvo.bridgesFound = data.found
            compare(findChild(findChild(steps, "step1"), "searchStatus").text, data.text)
        }

        function test_onlyTheCurrentStepShows() {
            for (const step of [0, 1, 2, 3, 4, 5, 99, -1]) {
                tarvo.onboardingStep = step
                for (let i = 0; i <= 5; ++i)
                    compare(findChild(steps, "step" + i).visible, i === step, "step " + step + " page " + i)
            }
        }

        function test_pushLinkBarFollowsTheTimer() {
            tarvo.onboardingStep = 2
            tarvo.bridgeButtonTimer = 0.25
            fuzzyCompare(findChild(steps, "pushLinkProgress").width, 344 * 0.25, 1e-6)
        }

        function test_incompatibleBackButtons_data() {
            return [
                { tag: "V1 clears the new-bridge flag", step: 4, flag: false },
                { tag: "V2 sets it", step: 5, flag: true }
            ]
        }
        function test_incompatibleBackButtons(data) {
            tarvo.onboardingStep = data.step
            tarvo.onBoardingConnectToNewBridge = !data.flag
            mouseClick(findChild(findChild(steps, "step" + data.step), "backButton"))
            compare(tarvo.onBoardingConnectToNewBridge, data.flag)
            compare(tarvo.onboardingStep, 1)
        }

        function test_startSearchForgetsBridges() {
            tarvo.onboardingStep = 0
            const spy = createTemporaryObject(spyComponent, scene, { target: steps, signalName: "search" })
            mouseClick(findChild(findChild(steps, "step0"), "searchButton"))
            compare(tarvo.calls[0].name, "deleteAllBridges")
            compare(tarvo.calls[0].args, [false])
            verify(tarvo.onBoardingConnectToNewBridge)
            compare(spy.count, 1)
        }
        Component { id: spyComponent; SignalSpy {} }
    }
}
