import QtQuick

// The audio-driver notice under an audio switch: pointer at the top, wider hover area.
ITEM_Notification_Kext {
    pointerOnTop: true
    pointerOffset: 146
    hoverWidthFactor: 1.15
    hoverHeightFactor: 1.4
}
