import QtQuick

// A scene row with the names of the program's scene data object.
QtObject {
    property int idx: 0
    property bool large: false
    property string backgroundImageSrc: ""
    property string imageSrc: ""
    property string appBackgroundSrc: ""
    property string label: "L-Daylight"
    property color leftGradientColor: "#fff1d6"
    property color middleGradientColor: "#fff1d6"
    property color rightGradientColor: "#fff9ee"
    property color selectedTextColor: "#000000"
    property bool use3ColorsGradient: false
}
