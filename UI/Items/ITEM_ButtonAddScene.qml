import QtQuick
import "../Fonts"

// The blue plus of the create-scene card: starts a new scene in the colour picker.
Item {
    id: root
    signal clicked()
    width: 32
    height: 32

    // Opens the picker for a new scene with the lights as they are now.
    function click() {
        root.clicked()
        if (!color_picker)
            return
        color_picker.openNew()
        color_picker.label = qsTr("L-Click to enter name")
        color_picker.showBrightnessSlider = true
        color_picker.labelIsEditable = true
        newScene.target = color_picker
        const data = sceneCardController.getNewSceneColorPickerData()
        color_picker.setDroplets(data, data.length, true)
        tarvo.beforeSceneEditing()
    }

    Connections {
        id: newScene
        target: null
        ignoreUnknownSignals: true
        // One answer, then disarmed; a handler that disarms itself can still be reached once
        // more by the same signal, so every handler first checks that it is armed.
        function onAccept() {
            if (!newScene.target)
                return
            const droplets = color_picker.getDroplets()
            sceneCardController.createNewScene(color_picker.label, color_picker.labelWasEdited, droplets)
            // The lamps show the new scene, which no card names yet: the card that was current is
            // no longer, and a click on it recalls its scene again.
            tarvo.preset = -1
            tarvo.afterSceneEditing()
            newScene.target = null
        }
        function onCancel() {
            if (!newScene.target)
                return
            sceneCardController.cancelNewScene()
            newScene.target = null
            tarvo.afterSceneEditing()
        }
        function onBrightnessChanged(id, brightness) { if (newScene.target) sceneCardController.brightnessChanged(id, brightness) }
        function onZoneBrightnessChanged(brightness) { if (newScene.target) sceneCardController.zoneBrightnessChanged(brightness) }
        function onColorChanged(id, colours) { if (newScene.target) sceneCardController.colorChanged(id, colours) }
        function onOnOffChanged(id, on) { if (newScene.target) sceneCardController.onOffChanged(id, on) }
    }

    Rectangle {
        anchors.fill: parent
        radius: width / 2
        color: "#007aff"
        visible: !sceneCardController.creatingNewScene
        Image { anchors.centerIn: parent; width: parent.width / 2; height: width; source: "../Images/DailyUI/ICO_cross.png" }
        Rectangle { anchors.centerIn: parent; width: parent.width / 2; height: 2; color: "#ffffff"; visible: false }
    }
    ITEM_LoaderIcon { anchors.centerIn: parent; visible: sceneCardController.creatingNewScene }
    MouseArea {
        anchors.fill: parent
        enabled: !sceneCardController.creatingNewScene
        cursorShape: Qt.PointingHandCursor
        onReleased: if (containsMouse) root.click()
    }
}
