import QtQuick
import "../Fonts"

// The scene page: the built-in scenes for an area without a linked zone, otherwise the bridge's
// scene cards, which can be played, edited, deleted, reordered by dragging and created.
Item {
    id: root
    property bool glowEnabled: false
    property bool showLabel: false
    property bool useNotification: false
    property bool showSpecial: false
    property int entertainmentSceneCellGap: 15
    property int entertainmentSceneWidth: 72
    property int entertainmentSceneHeight: 72
    property int sceneCellGap: 15
    property int sceneCardWidth: 72
    property int sceneCardHeight: 72
    property int sceneCardCellGap: 14
    property bool sceneCardsEnabled: true
    property bool allowSceneCardEditing: true
    property bool allowSceneCardDrag: true
    property int currentScene: 0
    readonly property bool linkedToZone: tarvo.selectedArea !== null && tarvo.selectedArea.linkedToZone === true
    signal sceneSelected(int id, string background, bool use3ColorsGradient)

    width: 368
    enabled: !(typeof color_picker !== "undefined" && color_picker && color_picker.visible)

    // A card can be edited unless its picture comes from the gallery or one of its lights is off
    // (black).
    function cardAllowsEditing(imageSrc, colorPickerData) {
        if (imageSrc !== undefined && imageSrc !== "")
            return false
        const lights = colorPickerData || []
        for (let i = 0; i < lights.length; ++i) {
            const colours = lights[i].color
            const first = Array.isArray(colours) ? colours[0] : colours
            if (first !== undefined && Qt.colorEqual(first, "#000000"))
                return false
        }
        return true
    }

    // Deleting asks first; the answer is heard once.
    property var deletedModel: null
    function deleteScene(model) {
        if (!popup_info)
            return
        deletedModel = model
        popup_info.desc = qsTr("L-<span style='color: rgba(255, 255, 255, 0.7)'>Are you sure that you want to permanently delete this scene?</span>")
        popup_info.okText = qsTr("L-Ok")
        popup_info.cancelText = qsTr("L-Cancel")
        popup_info.warning = true
        if (color_picker && color_picker.visible)
            popup_info.blurSource = color_picker
        deleteAnswer.target = popup_info
        popup_info.state = "Open"
    }
    Connections {
        id: deleteAnswer
        target: null
        // One answer, then disarmed; a handler that disarms itself can still be reached once
        // more by the same signal, so every handler first checks that it is armed.
        function onOk() {
            if (!deleteAnswer.target)
                return
            deleteAnswer.target = null
            if (cardGrid.currentItem)
                cardGrid.currentItem.visible = false
            sceneCardController.deleteScene(root.deletedModel.idx)
            tarvo.afterSceneEditing()
            if (color_picker && color_picker.visible) {
                color_picker.close()
                popup_info.restoreBlurSource()
            }
        }
        function onCancel() {
            if (!deleteAnswer.target)
                return
            if (color_picker && color_picker.visible)
                popup_info.restoreBlurSource()
            deleteAnswer.target = null
        }
    }

    // Editing a card in the colour picker; the preview goes to the lights as it changes.
    property var editedModel: null
    function editCard(model) {
        if (!color_picker)
            return
        color_picker.openEdit()
        color_picker.label = model.label
        color_picker.showBrightnessSlider = true
        color_picker.labelIsEditable = true
        editedModel = model
        editAnswer.target = color_picker
        color_picker.setDroplets(model.colorPickerData, model.colorPickerData.length, true)
        tarvo.beforeSceneEditing()
    }
    Connections {
        id: editAnswer
        target: null
        ignoreUnknownSignals: true
        function onAccept() {
            if (!editAnswer.target)
                return
            const droplets = color_picker.getDroplets()
            root.editedModel.label = color_picker.label
            root.editedModel.colorPickerData = droplets
            root.editedModel.wasEdited = true
            editAnswer.target = null
            tarvo.afterSceneEditing()
        }
        function onCancel() {
            if (!editAnswer.target)
                return
            sceneCardController.setScene(root.editedModel.idx)
            editAnswer.target = null
            tarvo.afterSceneEditing()
        }
        function onRemove() { if (editAnswer.target) root.deleteScene(root.editedModel) }
        function onBrightnessChanged(id, brightness) { if (editAnswer.target) sceneCardController.brightnessChanged(id, brightness) }
        function onZoneBrightnessChanged(brightness) { if (editAnswer.target) sceneCardController.zoneBrightnessChanged(brightness) }
        function onColorChanged(id, colours) { if (editAnswer.target) sceneCardController.colorChanged(id, colours) }
        function onOnOffChanged(id, on) { if (editAnswer.target) sceneCardController.onOffChanged(id, on) }
    }

    ITEM_LoaderIcon {
        anchors.centerIn: parent
        visible: sceneCardController.loading
    }
    Flickable {
        id: flick
        objectName: "sceneFlick"
        anchors.fill: parent
        visible: !sceneCardController.loading
        clip: true
        contentWidth: width
        contentHeight: {
            if (cardGrid.count === 0)
                return builtIn.contentHeight
            let h = cardGrid.contentHeight
            if (!root.allowSceneCardEditing && (cardGrid.count * cardGrid.cellWidth) % cardGrid.width <= cardGrid.cellHeight)
                h -= cardGrid.cellHeight
            return h
        }
        ITEM_ScenePanelV1 {
            id: builtIn
            objectName: "builtInScenes"
            visible: !root.linkedToZone
            width: root.width
            showSpecial: root.showSpecial
            sceneCellGap: root.sceneCellGap
            entertainmentSceneWidth: root.entertainmentSceneWidth
            entertainmentSceneHeight: root.entertainmentSceneHeight
            entertainmentSceneCellGap: root.entertainmentSceneCellGap
            sceneCardsEnabled: root.sceneCardsEnabled
            glowEnabled: root.glowEnabled
            useNotification: root.useNotification
            showLabel: root.showLabel
            currentScene: root.currentScene
            onSceneSelected: (id, background, threeColours) => root.sceneSelected(id, background, threeColours)
        }
        GridView {
            id: cardGrid
            objectName: "cardGrid"
            visible: root.linkedToZone
            width: root.width
            height: contentHeight
            cellWidth: root.sceneCardWidth + root.sceneCardCellGap
            cellHeight: root.sceneCardHeight + root.sceneCardCellGap
            interactive: false
            snapMode: GridView.SnapToRow
            // The grid is as high as all its cards and the flickable scrolls it: only the cards
            // in the flickable's view (and the grid's cache buffer) are made, not one per scene.
            readonly property real viewTop: flick.contentY - y
            displayMarginBeginning: -Math.max(0, Math.floor(viewTop))
            displayMarginEnd: -Math.max(0, Math.floor(height - viewTop - flick.height))
            model: root.linkedToZone && typeof modelSceneCard !== "undefined" ? modelSceneCard : null
            displaced: Transition { NumberAnimation { properties: "x,y"; duration: 200; easing.type: Easing.InSine } }
            delegate: Item {
                id: cell
                required property var model
                required property int index
                width: cardGrid.cellWidth
                height: cardGrid.cellHeight
                z: sceneCard.dragging ? 10 : 0
                visible: !(!root.allowSceneCardEditing && cell.model.createNew)
                ITEM_SceneCardV2 {
                    id: sceneCard
                    objectName: "card" + cell.index
                    anchors.fill: parent
                    fullWidth: cardGrid.cellWidth
                    fullHeight: cardGrid.cellHeight
                    cardWidth: root.sceneCardWidth
                    cardHeight: root.sceneCardHeight
                    iconSrc: cell.model.imageSrc
                    label: root.showLabel ? cell.model.label : ""
                    current: root.currentScene === cell.model.idx
                    enabled: root.sceneCardsEnabled && tarvo.connected
                    leftGradientColor: cell.model.leftGradientColor
                    middleGradientColor: cell.model.middleGradientColor
                    rightGradientColor: cell.model.rightGradientColor
                    dynamic: cell.model.dynamic
                    createNew: cell.model.createNew
                    index: cell.index
                    dragParent: cardGrid
                    maxDragX: cardGrid.width - cardGrid.cellWidth
                    maxDragY: cardGrid.height - cardGrid.cellHeight
                    allowDrag: root.allowSceneCardDrag
                    hideOptionButtons: !root.allowSceneCardEditing
                    allowEditing: root.cardAllowsEditing(cell.model.imageSrc, cell.model.colorPickerData)
                    onSelected: {
                        // Choosing the current scene again changes no preset: its scene is recalled
                        // here, so that a click always leaves the lamps at the card's scene (a
                        // dynamic scene that plays is already the card's).
                        if (sceneCard.current && !sceneCard.playing)
                            sceneCardController.setScene(cell.model.idx)
                        root.sceneSelected(cell.model.idx, "", true)
                        cardGrid.currentIndex = cell.index
                    }
                    onEdit: root.editCard(cell.model)
                    onRemove: {
                        cardGrid.currentIndex = cell.index
                        root.deleteScene(cell.model)
                    }
                    onPlay: sceneCardController.playScene(cell.model.idx)
                    onStop: sceneCardController.stopScene(cell.model.idx)
                    onDragStart: modelSceneCard.beginCardDrag()
                    onDragStop: modelSceneCard.endCardDrag()
                    onDragMoved: (y, centreX, centreY) => {
                        root.autoScroll(y)
                        root.dropOnCell(sceneCard.index, centreX, centreY)
                    }
                }
            }
        }
    }
    Rectangle {
        visible: flick.contentHeight > flick.height
        x: flick.width - 7
        y: flick.visibleArea.yPosition * flick.height
        width: 7
        height: flick.visibleArea.heightRatio * flick.height
        radius: 3.5
        color: "#ffffff"
        opacity: 0.1
    }

    // A dragged card entering another card's cell takes its place; the create-scene card is
    // never a target.
    function dropOnCell(sourceIndex, centreX, centreY) {
        const target = cardGrid.indexAt(centreX + cardGrid.contentX, centreY + cardGrid.contentY)
        if (target < 0 || target === sourceIndex)
            return
        const targetCard = cardGrid.itemAtIndex(target)
        if (targetCard && targetCard.model.createNew) // qmllint disable type
            return
        modelSceneCard.moveElement(target, sourceIndex)
    }

    // Keeps a dragged card in view.
    function autoScroll(cardY) {
        const down = (cardY + cardGrid.cellHeight) - (flick.height + flick.contentY)
        const up = cardY - flick.contentY
        if (down > 0)
            flick.contentY += down
        else if (up < 0)
            flick.contentY += up
    }
}
