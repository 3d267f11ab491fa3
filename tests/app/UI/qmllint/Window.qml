import QtQuick

// The main window of the check's fixture: one overlay that the screens reach by name.
Item {
    readonly property Item sharedOverlay: null
}
