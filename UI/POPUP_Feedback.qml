import QtQuick
import "Items"

// The feedback form over the main menu after a long sync session.
Item {
    id: root
    property Item blurSource: null

    width: 472
    height: 720
    state: "Closed"
    visible: state === "Open"
    onStateChanged: if (state === "Open") blur.refresh()

    MouseArea { anchors.fill: parent; hoverEnabled: true }
    ITEM_BlurredSnapshot { id: blur; anchors.fill: parent; blurSource: root.blurSource; active: root.visible; radius: 20; samples: 41 }
    Rectangle { anchors.fill: parent; color: "#7d7d7d"; opacity: 0.2 }
    ITEM_Feedback {
        id: form
        anchors.centerIn: parent
        isEmbeded: false
        onClosed: root.state = "Closed"
        onSubmited: tarvo.onSubmitFeedback(userRating, userComment, true, false)
        onCanceled: tarvo.onSubmitFeedback(userRating, userComment, true, true)
        onDontAskAgain: aDont => settings.dontAskAgainFeedback = aDont
    }
}
