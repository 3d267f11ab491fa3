import QtQuick

// A bridge row with the names of the program's bridge data object.
QtObject {
    property string id: "00aabbfffe001122"
    property string name: "Qir Bridge"
    property bool current: true
    property bool busy: false
    property string ip: "192.168.1.20"
}
