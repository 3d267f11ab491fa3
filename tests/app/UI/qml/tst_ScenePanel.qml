import QtQuick
import QtTest
import "qrc:/UI/Items"

// The scene panel's two faces, the bridge cards' rules and the default-scenes popup.
Item {
    id: scene
    width: 800
    height: 720

    ITEM_Popup { id: popup_info; width: 800; height: 720; z: 10 }
    property Item color_picker: null
    ITEM_ScenePanel { id: panel; width: 375; height: 600; showLabel: true }
    ITEM_DefaultScenesPopup { id: defaults; x: 400; width: 400; height: 720 }
    SignalSpy { id: okSpy; target: defaults; signalName: "ok" }
    SignalSpy { id: selectedSpy; target: panel; signalName: "sceneSelected" }
    // The window's colour picker as the new-scene road drives it.
    Item {
        id: fakePicker
        visible: false
        property string label: "Evening"
        property bool labelWasEdited: true
        property bool showBrightnessSlider: false
        property bool labelIsEditable: false
        signal accept()
        signal cancel()
        function openNew() {}
        function setDroplets(data, count, grouping) {}
        function getDroplets() { return [] }
    }

    TestCase {
        name: "ScenePanel"
        when: windowShown

        function init() {
            tarvo.selectedArea.linkedToZone = false
            tarvo.connected = true
            panel.allowSceneCardEditing = true
            panel.sceneCardsEnabled = true
            sceneCardController.calls = []
            modelSceneCard.calls = []
            popup_info.state = "Closed"
            selectedSpy.clear()
            panel.currentScene = 0
            scene.color_picker = null
            tarvo.preset = 1
        }

        function linkedGrid() {
            tarvo.selectedArea.linkedToZone = true
            const grid = findChild(panel, "cardGrid")
            tryCompare(grid, "count", 4)
            return grid
        }

        function test_unlinkedAreaShowsTheBuiltInScenes() {
            verify(findChild(panel, "builtInScenes").visible)
            verify(!findChild(panel, "cardGrid").visible)
            mouseClick(findChild(panel, "scene5"))
            compare(selectedSpy.count, 1)
            compare(selectedSpy.signalArguments[0][0], 5)
        }

        function test_linkedAreaShowsTheBridgeCards() {
            tarvo.selectedArea.linkedToZone = true
            verify(!findChild(panel, "builtInScenes").visible)
            const grid = findChild(panel, "cardGrid")
            verify(grid.visible)
            tryCompare(grid, "count", 4)
        }

        // A click on a bridge card selects its scene, though the card can also be dragged.
        function test_aClickOnABridgeCardSelectsItsScene() {
            tarvo.selectedArea.linkedToZone = true
            const grid = findChild(panel, "cardGrid")
            tryCompare(grid, "count", 4)
            mouseClick(findChild(grid, "card1"))
            compare(selectedSpy.count, 1)
            compare(selectedSpy.signalArguments[0][0], modelSceneCard.get(1).idx)
        }

        // The current card's scene is recalled again on its click (the lamps may have left it);
        // a dynamic scene that plays is the card's already.
        function test_aClickOnTheCurrentCardRecallsItsScene_data() {
            return [
                { tag: "a static scene", playing: false, calls: ["setScene:11"] },
                { tag: "a dynamic scene that plays", playing: true, calls: [] }
            ]
        }
        function test_aClickOnTheCurrentCardRecallsItsScene(data) {
            const card = findChild(linkedGrid(), "card1")
            panel.currentScene = 11
            verify(card.current)
            card.playing = data.playing
            mouseClick(card)
            compare(selectedSpy.count, 1)
            compare(selectedSpy.signalArguments[0][0], 11)
            compare(sceneCardController.calls.map(c => c.name + ":" + c.args), data.calls)
            card.playing = false
        }

        // Saving a new scene leaves the lamps at it: no card stays current.
        function test_savingANewSceneLeavesNoCardCurrent() {
            scene.color_picker = fakePicker
            panel.currentScene = 11
            mouseClick(findChild(linkedGrid(), "card3"))
            compare(sceneCardController.calls.map(c => c.name), ["getNewSceneColorPickerData"])
            fakePicker.accept()
            compare(sceneCardController.calls.map(c => c.name), ["getNewSceneColorPickerData", "createNewScene"])
            compare(tarvo.preset, -1)
        }

        // The delete button's picture shows on its white circle: enough of the circle's pixels
        // are clearly darker than white.
        function test_theDeleteButtonsPictureShowsOnItsCircle() {
            const card = findChild(linkedGrid(), "card1")
            mouseMove(card, card.width / 2, card.height / 2)
            const options = findChild(card, "optionButtons")
            tryCompare(options, "visible", true)
            const circle = findChild(card, "deleteButton").parent
            waitForRendering(circle)
            // The window's picture: a grab of the circle alone leaves out what its image draws.
            const image = grabImage(scene)
            const corner = circle.mapToItem(scene, 0, 0)
            let dark = 0
            for (let x = 0; x < circle.width; ++x) {
                for (let y = 0; y < circle.height; ++y) {
                    const inside = Math.hypot(x + 0.5 - circle.width / 2, y + 0.5 - circle.height / 2) < circle.radius - 2
                    const pixel = image.pixel(corner.x + x, corner.y + y)
                    if (inside && Math.max(pixel.r, pixel.g, pixel.b) < 0.6)
                        ++dark
                }
            }
            verify(dark >= 40, dark + " dark pixels in the delete button")
        }

        function test_cardEditingRule_data() {
            return [
                { tag: "plain colours", image: "", lights: [{ color: ["#ff0000"] }, { color: ["#00ff00"] }], allowed: true },
                { tag: "gallery picture", image: "../Images/DailyUI/scenes_icons/IMG_ember.png", lights: [], allowed: false },
                { tag: "a light off", image: "", lights: [{ color: ["#ff0000"] }, { color: ["#000000", "#ffffff"] }], allowed: false },
                { tag: "no lights", image: "", lights: [], allowed: true }
            ]
        }
        function test_cardEditingRule(data) {
            compare(panel.cardAllowsEditing(data.image, data.lights), data.allowed)
        }

        function test_createCardIsNeitherDraggedNorEditedAndHidesWithoutEditing() {
            tarvo.selectedArea.linkedToZone = true
            const grid = findChild(panel, "cardGrid")
            tryCompare(grid, "count", 4)
            const create = findChild(grid, "card3")
            verify(create.createNew)
            verify(!findChild(create, "optionButtons").visible)
            verify(!findChild(create, "dragHandler").enabled)
            verify(findChild(findChild(grid, "card0"), "dragHandler").enabled)
            verify(create.parent.visible)
            panel.allowSceneCardEditing = false
            verify(!create.parent.visible)
        }

        function dragCard(grid, fromCard, toCard) {
            const first = findChild(grid, fromCard)
            const target = findChild(grid, toCard)
            const from = first.mapToItem(scene, first.width / 2, first.height / 2)
            const to = target.mapToItem(scene, target.width / 2, target.height / 2)
            mousePress(scene, from.x, from.y)
            for (let step = 1; step <= 10; ++step)
                mouseMove(scene, from.x + (to.x - from.x) * step / 10, from.y + (to.y - from.y) * step / 10)
            mouseRelease(scene, to.x, to.y)
        }

        function test_theCreateCardIsNoDropTarget() {
            tarvo.selectedArea.linkedToZone = true
            const grid = findChild(panel, "cardGrid")
            tryCompare(grid, "count", 4)
            dragCard(grid, "card2", "card3")
            compare(modelSceneCard.calls.map(c => c.name).indexOf("moveElement"), -1)
            compare(modelSceneCard.get(3).createNew, true)
        }

        function test_draggingACardOntoAnotherMovesItAndStoresTheOrder() {
            tarvo.selectedArea.linkedToZone = true
            const grid = findChild(panel, "cardGrid")
            tryCompare(grid, "count", 4)
            dragCard(grid, "card0", "card1")
            const names = modelSceneCard.calls.map(c => c.name)
            compare(names[0], "beginCardDrag")
            compare(names[names.length - 1], "endCardDrag")
            verify(names.indexOf("moveElement") > 0)
            compare(modelSceneCard.get(1).idx, 10)
            // Back to the stored order for the other tests.
            modelSceneCard.move(1, 0, 1)
        }

        function test_deletingAsksThenDeletes() {
            tarvo.selectedArea.linkedToZone = true
            const grid = findChild(panel, "cardGrid")
            tryCompare(grid, "count", 4)
            panel.deleteScene({ idx: 11 })
            compare(popup_info.state, "Open")
            compare(sceneCardController.calls.length, 0)
            popup_info.ok()
            compare(sceneCardController.calls.map(c => c.name + ":" + c.args), ["deleteScene:11"])
            popup_info.ok()
            compare(sceneCardController.calls.length, 1)
        }

        // A zone with hundreds of scenes makes the cards in view and a few rows around them, not
        // one per scene; scrolling makes those that come into view.
        function test_manyScenesMakeOnlyTheCardsInView() {
            const grid = linkedGrid()
            const flick = findChild(panel, "sceneFlick")
            const scenes = 300
            for (let i = 0; i < scenes; ++i)
                modelSceneCard.insert(3, { idx: 100 + i, label: "Scene " + i, imageSrc: "", appBackgroundSrc: "",
                                           leftGradientColor: "#ffffff", middleGradientColor: "#ffffff",
                                           rightGradientColor: "#ffffff", dynamic: false, createNew: false,
                                           wasEdited: false })
            try {
                tryCompare(grid, "count", scenes + 4)
                const columns = Math.floor(grid.width / grid.cellWidth)
                const made = () => grid.contentItem.children.length
                const bound = ((flick.height + 2 * grid.cacheBuffer) / grid.cellHeight + 2) * columns
                const last = () => findChild(grid, "card" + (grid.count - 1))
                tryVerify(() => last() === null, 5000, "the last card is made out of view")
                verify(made() <= bound, made() + " cards made for " + grid.count)
                verify(findChild(grid, "card0") !== null)

                flick.contentY = flick.contentHeight - flick.height
                tryVerify(() => last() !== null, 5000, "the last card is not made in view")
                verify(made() <= bound, made() + " cards made for " + grid.count)
            } finally {
                modelSceneCard.remove(3, scenes)
                flick.contentY = 0
            }
        }

        function test_galleryStartsWithAllTenAndReportsTheChoice() {
            const gallery = findChild(defaults, "gallery")
            compare(gallery.getSelectedScenes(), [true, true, true, true, true, true, true, true, true, true])
            defaults.state = "Opened"
            mouseClick(findChild(gallery, "tick3"))
            mouseClick(findChild(defaults, "okButton"))
            compare(okSpy.count, 1)
            compare(okSpy.signalArguments[0][0], [true, true, true, false, true, true, true, true, true, true])
            compare(defaults.state, "Closed")
        }
    }
}
