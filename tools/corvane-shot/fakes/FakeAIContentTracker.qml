import QtQuick

// The AI content tracker ("aiContentTracker") as the display screen reads it.
QtObject {
    property bool enabledForAutoSync: false
    property var calls: []
    function setModelFilePath(path) { calls = calls.concat([["setModelFilePath", path]]) }
    function setMappingFilePath(path) { calls = calls.concat([["setMappingFilePath", path]]) }
    function toggleExplosionEffect() { calls = calls.concat([["toggleExplosionEffect"]]) }
}
