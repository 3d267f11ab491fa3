import QtQuick
import QtQuick.Dialogs

// A file dialog, kept in a file of its own so that the screens using it still load where the
// dialogs module is not installed (they load it through a Loader).
FileDialog {
}
