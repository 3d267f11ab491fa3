import QtQuick

// The audio debug client ("audioDebugClient"): connection state and the calls made.
QtObject {
    property int serverConnectionState: 0
    property var calls: []
    function connect(ip) { calls = calls.concat([["connect", ip]]) }
    function disconnect() { calls = calls.concat([["disconnect"]]) }
}
