import QtQuick

// The scene card controller ("sceneCardController") as the screens read it.
QtObject {
    property bool loading: false
    property bool creatingNewScene: false
    property int currentScene: -1
}
