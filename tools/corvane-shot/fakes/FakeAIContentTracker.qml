import QtQuick

// The AI content tracker ("aiContentTracker") as the display screen reads it.
QtObject {
    property bool enabledForAutoSync: false
}
