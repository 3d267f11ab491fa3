import QtQuick
import QtQuick.Dialogs

// The file dialog for browsing to a game (kept apart so that the add-game panel still loads
// where the dialogs module is not installed).
FileDialog {
    title: qsTr("L-Please choose a file")
}
