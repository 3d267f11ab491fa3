import QtQuick

// An entertainment area row with the names of the program's area data object.
QtObject {
    property int index: 0
    property string name: "Living room"
    property real groupBrightness: 0.6
    property real streamingBrightness: 1
    property bool enabled: true
    property int lights: 5
    property string owner: ""
    property bool linkedToZone: false
    property bool dynamicEnabled: false
    property string id: "area-" + index
}
