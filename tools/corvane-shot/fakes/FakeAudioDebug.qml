import QtQuick

// The audio debug view model ("audioDebug") with a frame of sample values.
QtObject {
    property real ultimateEnergy: 2.0
    property real ultimateMaxEnergyDecayTarget: 1.6
    property real flux: 1.2
    property real fluxThreshold: 0.9
    property real leftLoudness: 0.21
    property real rightLoudness: 0.18
    property real preheatDuration: 300
    property real totalPreheatDuration: 1000
    property var areaList: [{ x0: 0.0, y0: 0.0, width: 0.33, height: 1.0, audioBrightness: 0.8 },
                            { x0: 0.33, y0: 0.0, width: 0.34, height: 1.0, audioBrightness: 0.4 },
                            { x0: 0.67, y0: 0.0, width: 0.33, height: 1.0, audioBrightness: 0.6 }]
    property bool isDualMono: false
    property int draws: 0
    signal dataChanged()
    function beginDraw() { draws += 1 }
    function endDraw() {}
}
