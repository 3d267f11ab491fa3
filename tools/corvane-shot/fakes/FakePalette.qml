import QtQuick

// A colour palette row: name, five colours and positions, and whether it is the create cell. The
// context places the colours on the wheel (fakeWheel), replacing these positions.
QtObject {
    property string name: "Palette"
    property var userDefinedColor: ["#ff0000", "#ff8800", "#ffee00", "#00cc66", "#0066ff"]
    property var uv: [Qt.point(0.2, 0.2), Qt.point(0.4, 0.3), Qt.point(0.5, 0.5), Qt.point(0.6, 0.7), Qt.point(0.8, 0.8)]
    property bool createNewUserDefined: false
}
