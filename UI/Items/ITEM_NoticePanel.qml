import QtQuick

// The sliding panel of every notice: "In" (in place, opaque) while `shown`, "Out" (30 pixels
// lower, transparent) otherwise. Invisible at opacity 0, so a hidden notice takes no input.
Item {
    id: panel
    property bool shown: false
    property real offset: 0
    signal inStarted()
    signal outFinished()

    visible: opacity > 0
    state: shown ? "In" : "Out"
    transform: Translate { y: panel.offset }
    states: [
        State { name: "In"; PropertyChanges { target: panel; opacity: 1; offset: 0 } },
        State { name: "Out"; PropertyChanges { target: panel; opacity: 0; offset: 30 } }
    ]
    transitions: [
        Transition {
            to: "In"
            SequentialAnimation {
                ScriptAction { script: panel.inStarted() }
                ParallelAnimation {
                    NumberAnimation { property: "opacity"; duration: 100; easing.type: Easing.InQuad }
                    NumberAnimation { property: "offset"; duration: 200; easing.type: Easing.OutBack }
                }
            }
        },
        Transition {
            to: "Out"
            SequentialAnimation {
                ParallelAnimation {
                    NumberAnimation { property: "opacity"; duration: 100; easing.type: Easing.InQuad }
                    NumberAnimation { property: "offset"; duration: 125; easing.type: Easing.InQuad }
                }
                ScriptAction { script: panel.outFinished() }
            }
        }
    ]
}
