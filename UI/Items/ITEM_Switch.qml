import QtQuick
import "../Effects"

// On/off switch. `checkedStart` is the state to show (every change is applied); `clicked()` is
// raised only when the user toggles, and the screen then reads `checkedRead`.
Item {
    id: root
    property bool checkedStart: false
    readonly property bool checkedRead: internal.checked
    property bool enabledWrite: true
    readonly property bool enabledRead: enabledWrite && enabled
    property bool checkable: true
    property bool alwaysKeepCheckedStartBinding: true
    signal clicked()

    width: 51
    height: 32

    function setChecked(aChecked) {
        internal.checked = aChecked
    }

    QtObject {
        id: internal
        property bool checked: root.checkedStart
    }
    Connections {
        target: root
        function onCheckedStartChanged() { internal.checked = root.checkedStart }
    }

    Rectangle {
        id: track
        anchors.fill: parent
        radius: 16
        color: internal.checked ? "#7bcc00" : "#ffffff"
        opacity: !root.enabledRead ? 0.05 : (internal.checked ? 1 : 0.2)
        Behavior on opacity { NumberAnimation { duration: 80; easing.type: Easing.InQuad } }
        Behavior on color { ColorAnimation { duration: 80; easing.type: Easing.InQuad } }
    }
    ZVDropShadowGB {
        anchors.fill: knob
        source: knob
        verticalOffset: 2
        radius: 4
        samples: 9
        color: "#40000000"
        opacity: knob.opacity
    }
    Rectangle {
        id: knob
        width: 28
        height: 28
        radius: 14
        y: 2
        x: internal.checked ? 21 : 2
        color: "#ffffff"
        opacity: root.enabledRead ? 1 : 0.05
        Behavior on x { NumberAnimation { duration: 80; easing.type: Easing.InQuad } }
        Behavior on opacity { NumberAnimation { duration: 80; easing.type: Easing.InQuad } }
    }
    MouseArea {
        anchors.fill: parent
        enabled: root.enabledRead && root.checkable
        cursorShape: enabled ? Qt.PointingHandCursor : Qt.ArrowCursor
        onClicked: {
            internal.checked = !internal.checked
            if (!root.alwaysKeepCheckedStartBinding)
                root.checkedStart = internal.checked
            root.clicked()
        }
    }
}
