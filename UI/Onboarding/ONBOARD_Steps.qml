import QtQuick

// The onboarding pages in step order (0 to 5); the page whose index is the current step shows.
// `onboarding` is false in the connect-new-bridge popup, which shows no start page and fewer
// back buttons.
Item {
    id: root
    property bool onboarding: true
    signal search()
    signal help()
    signal connect()
    signal done()

    width: 400
    height: 390

    readonly property int step: tarvo.onboardingStep

    ONBOARD_Start {
        objectName: "step0"
        visible: root.onboarding && root.step === 0
        onSearch: root.search()
        onHelp: root.help()
    }
    ONBOARD_ChooseBridge {
        objectName: "step1"
        visible: root.step === 1
        onConnect: root.connect()
    }
    ONBOARD_PushButton {
        objectName: "step2"
        visible: root.step === 2
    }
    ONBOARD_ChooseArea {
        objectName: "step3"
        visible: root.step === 3
        onboarding: root.onboarding
        onDone: root.done()
    }
    ONBOARD_Incompatible {
        objectName: "step4"
        visible: root.step === 4
        reason: "V1"
        onboarding: true
    }
    ONBOARD_Incompatible {
        objectName: "step5"
        visible: root.step === 5
        reason: "V2"
        onboarding: root.onboarding
    }
}
