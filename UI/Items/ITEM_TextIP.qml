import QtQuick
import "../Fonts"

// Input of a private IPv4 address (10.x.x.x, 172.16-31.x.x, 192.168.x.x). Keystrokes that cannot
// lead to such an address are refused; a prefix of one shows the error until it is complete.
Item {
    id: root
    readonly property string ip: input.text
    readonly property bool valid: input.acceptableInput
    readonly property bool showsError: input.text !== "" && !input.acceptableInput
    property string hint: "Enter IP address"
    property string error: "Not a valid IP address"
    property alias input: input

    width: 230
    height: 30

    function clear() { input.text = "" }

    Rectangle {
        anchors.fill: parent
        radius: 4
        color: root.showsError ? "#0fffffff" : Qt.rgba(1, 1, 1, 0.08)
        border.width: root.showsError ? 1 : 0
        border.color: "#E63535"
    }
    TextInput {
        id: input
        objectName: "ipInput"
        anchors.fill: parent
        anchors.leftMargin: 10
        anchors.rightMargin: 24
        verticalAlignment: TextInput.AlignVCenter
        clip: true
        color: "#ffffff"
        selectByMouse: true
        font.family: Fonts.fontRegular.zvname
        font.pixelSize: 12
        validator: RegularExpressionValidator {
            regularExpression: /(10(\.(25[0-5]|2[0-4][0-9]|1[0-9]{1,2}|[0-9]{1,2})){3}|((172\.(1[6-9]|2[0-9]|3[01]))|192\.168)(\.(25[0-5]|2[0-4][0-9]|1[0-9]{1,2}|[0-9]{1,2})){2})/
        }
    }
    Text {
        id: hintText
        anchors.fill: input
        verticalAlignment: Text.AlignVCenter
        text: root.hint
        color: "#ffffff"
        opacity: 0.4
        font: input.font
        visible: focusButton.visible
    }
    // The first click hides the hint and gives the input the focus.
    MouseArea {
        id: focusButton
        anchors.fill: parent
        onClicked: {
            visible = false
            input.forceActiveFocus()
        }
    }
    Image {
        visible: input.text !== ""
        anchors.right: parent.right
        anchors.rightMargin: 8
        anchors.verticalCenter: parent.verticalCenter
        width: 9
        height: 9
        source: "../Images/DailyUI/ICO_close.png"
        MouseArea { anchors.fill: parent; anchors.margins: -6; cursorShape: Qt.PointingHandCursor; onClicked: input.text = "" }
    }
    Text {
        y: 37
        visible: root.showsError
        text: root.error
        color: "#E63535"
        font.family: Fonts.fontRegular.zvname
        font.pixelSize: 11
    }
}
