import QtQuick
import "Fonts"
import "Items"

// Settings screen: the general feedback form.
Item {
    id: root
    property string title: qsTr("L-Provide Feedback")
    property string description: qsTr("L-We love hearing from you, let us know what things you like and what things you would like to see in the future!")

    width: 704
    height: 720
    onVisibleChanged: form.reset()

    Text {
        id: lastSent
        x: 60
        visible: settings.lastFeedbackSentTime !== ""
        height: visible ? implicitHeight : 0
        text: qsTr("L-Last feedback form submitted on %1").arg(settings.lastFeedbackSentTime)
        color: "#ffffff"
        opacity: 0.7
        font.family: Fonts.fontRegular.zvname
        font.pixelSize: 12
    }
    ITEM_Feedback {
        id: form
        x: 60
        anchors.top: lastSent.bottom
        anchors.topMargin: lastSent.visible ? 16 : 0
        isEmbeded: true
        onSubmited: tarvo.onSubmitFeedback(userRating, userComment, false, false)
    }
}
