import QtQuick
import QtTest
import "qrc:/UI"
import "qrc:/UI/Util/MainMenu.js" as Logic

// The main menu's maths and its reactions to the application object.
Item {
    id: scene
    width: 472
    height: 720

    MENU_MainMenu { id: menu }

    TestCase {
        name: "MainMenu"
        when: windowShown

        function init() {
            tarvo.connected = true
            tarvo.streaming = false
            tarvo.appMode = 3
            tarvo.selectedArea.index = 0
            tarvo.selectedArea.owner = ""
            tarvo.selectedArea.enabled = true
            tarvo.selectedBridge.busy = false
            tarvo.chooseEntertainmentArea = false
            tarvo.calls = []
            for (let i = 0; i < modelEntertainmentArea.length; ++i)
                modelEntertainmentArea[i].owner = ""
            tarvo.onboardingStep = -1
            menu.tutorialStep = -1
        }

        function test_streamingBrightnessMapping_data() {
            return [
                { tag: "0.5 shows a quarter", brightness: 0.5, slider: 0.25 },
                { tag: "1 shows the middle", brightness: 1, slider: 0.5 },
                { tag: "4 shows the end", brightness: 4, slider: 1 },
                { tag: "0 shows the start", brightness: 0, slider: 0 }
            ]
        }
        function test_streamingBrightnessMapping(data) {
            fuzzyCompare(Logic.streamingToSlider(data.brightness), data.slider, 1e-9)
            fuzzyCompare(Logic.sliderToStreaming(data.slider), data.brightness, 1e-9)
        }
        function test_sliderWritesStreamingBrightness() {
            fuzzyCompare(Logic.sliderToStreaming(0.75), 2.5, 1e-9)
            fuzzyCompare(Logic.sliderToStreaming(0.25), 0.5, 1e-9)
        }

        function test_plateLightness_data() {
            return [
                { tag: "white", colour: "#ffffff", light: true },
                { tag: "black", colour: "#000000", light: false },
                { tag: "saturated red", colour: "#ff0000", light: false },
                { tag: "yellow-green at half lightness", colour: Qt.hsla(0.2, 1, 0.55, 1), light: true },
                { tag: "blue at the same lightness", colour: Qt.hsla(0.6, 1, 0.55, 1), light: false }
            ]
        }
        function test_plateLightness(data) {
            compare(Logic.isLightPlate(Qt.color(data.colour)), data.light)
        }

        function test_cardTextTurnsBlackOnALightPlateOnly() {
            tarvo.leftPlateColor = "#ffffff"
            compare(menu.mainCardTextColor, Qt.color("#000000"))
            tarvo.selectedArea.enabled = false
            compare(menu.mainCardTextColor, Qt.color("#ffffff"))
            tarvo.leftPlateColor = "#c2410c"
        }

        function test_liveColoursDoNotKeepThePlateAnimating() {
            tarvo.selectedArea.enabled = true
            const fade = findChild(menu, "plateColourFade")
            verify(fade)
            for (const colour of ["#ff0000", "#00ff00", "#0000ff"]) {
                tarvo.leftPlateColor = colour
                verify(!fade.running, "a new live colour started the plate's fade")
            }
            tarvo.leftPlateColor = "#c2410c"
        }

        // The area card's plate shows each new live colour, on every scene graph.
        function test_thePlateFollowsTheLiveColours_data() {
            return [
                { tag: "red", colour: "#ff0000", r: 1, g: 0, b: 0 },
                { tag: "then blue", colour: "#0000ff", r: 0, g: 0, b: 1 }
            ]
        }
        function test_thePlateFollowsTheLiveColours(data) {
            tarvo.selectedArea.enabled = true
            tryCompare(menu, "lightsOn", true)
            tarvo.leftPlateColor = data.colour
            waitForRendering(menu)
            // The left end of the plate, clear of the card's icon and its slider.
            tryVerify(function() {
                const pixel = grabImage(menu).pixel(63, 150)
                return Math.abs(pixel.r - data.r) < 0.1 && Math.abs(pixel.g - data.g) < 0.1
                       && Math.abs(pixel.b - data.b) < 0.1
            }, 2000, "the plate's left end shows " + data.colour + ", not " + grabImage(menu).pixel(63, 150))
            tarvo.leftPlateColor = "#c2410c"
        }

        // Once the strip has slid to the checked mode, its panel is the only one shown.
        function test_onlyThePanelInSightIsShown_data() {
            return [
                { tag: "Scenes", mode: 0 }, { tag: "Games", mode: 1 }, { tag: "Audio", mode: 2 }, { tag: "Video", mode: 3 }
            ]
        }
        function test_onlyThePanelInSightIsShown(data) {
            const panels = ["scenesPanel", "gamesPanel", "audioPanel", "videoPanel"].map(name => findChild(menu, name))
            tarvo.appMode = data.mode
            tryVerify(function() { return panels.every((panel, mode) => panel.visible === (mode === data.mode)) }, 3000,
                      "shown: " + panels.map(panel => panel.visible))
            tarvo.appMode = 3
        }

        function test_modeStrip() {
            compare([0, 1, 2, 3].map(Logic.modeStripX), [0, -472, -944, -1416])
        }

        function test_paletteWithThirdColourBlackOpensWithTwoDroplets() {
            const droplets = Logic.dropletsFromPalette(["#ff0000", "#00ff00", "#000000", "#0000ff", "#000000"],
                                                       [Qt.point(0.1, 0.1), Qt.point(0.2, 0.2)])
            compare(droplets.length, 2)
            compare(droplets.map(d => d.id), ["0", "1"])
            compare(droplets[1].color, ["#00ff00"])
        }

        function test_acceptedDropletsFillFiveColours() {
            const stored = Logic.paletteFromDroplets([{ color: ["#ff0000"], uv: [Qt.point(0.1, 0.2)] },
                                                      { color: ["#00ff00"], uv: [Qt.point(0.3, 0.4)] }])
            compare(stored.colours, ["#ff0000", "#00ff00", "#000000", "#000000", "#000000"])
            compare(stored.uvs.slice(2), [0.5, 0.5, 0.5])
        }

        function test_syncOnAnOwnedAreaAsksFirstAndCloses() {
            tarvo.selectedArea.owner = "Other App"
            modelEntertainmentArea[0].owner = "Other App"
            const popup = findChild(menu, "stopSyncPopup")
            const button = { checkableRead: true, alreadySyncing: true }
            menu.handleSync(button)
            verify(!tarvo.streaming)
            compare(popup.state, "Open")
            // The other application stops: the question closes by itself.
            tarvo.selectedArea.owner = ""
            tryCompare(popup, "state", "Closed")
        }

        function test_syncTogglesStreamingAndThreeColours() {
            menu.use3ColorsGradient = false
            menu.handleSync({ checkableRead: true, alreadySyncing: false })
            verify(tarvo.streaming)
            verify(menu.use3ColorsGradient)
            menu.handleSync({ checkableRead: true, alreadySyncing: false })
            verify(!tarvo.streaming)
            menu.handleSync({ checkableRead: false, alreadySyncing: false })
            verify(!tarvo.streaming)
        }

        function test_chooserOpensOnRequestAndSelectingAnAreaClosesIt() {
            tarvo.chooseEntertainmentArea = true
            compare(menu.state, "Choose_EA")
            tarvo.chooseEntertainmentArea = false
            compare(menu.state, "")
        }

        function test_streamingChangeClearsTheBackground() {
            menu.appBackground = "Images/DailyUI/scenes_icons/IMG_lastState.png"
            tarvo.streaming = true
            compare(menu.appBackground, "")
        }

        function test_tutorialStartsWithOnboardingAndAdvancesWhenSyncStarts() {
            tarvo.onboardingStep = 0
            compare(menu.tutorialStep, 0)
            tarvo.streaming = true
            compare(menu.tutorialStep, 1)
            tarvo.applicationActive = 0
            compare(menu.tutorialStep, -1)
            tarvo.onboardingStep = -1
            tarvo.applicationActive = 1
        }

        function test_thePlayAVideoTipHidesOutsideVideoWithoutEndingTheTutorial() {
            const tutorial = findChild(menu, "tutorial")
            tarvo.onboardingStep = 0
            tarvo.streaming = true
            compare(menu.tutorialStep, 1)
            verify(tutorial.visible)
            verify(tutorial.enabled)
            for (const mode of [1, 2]) {
                tarvo.appMode = mode
                compare(menu.tutorialStep, 1, "mode " + mode)
                verify(!tutorial.visible, "mode " + mode)
                verify(!tutorial.enabled, "mode " + mode)
            }
            tarvo.appMode = 3
            compare(menu.tutorialStep, 1)
            verify(tutorial.visible)
            verify(tutorial.enabled, "shown again while syncing in Video")
            // The tip to start syncing shows in every mode but Scenes.
            menu.tutorialStep = 0
            tarvo.streaming = false
            tarvo.appMode = 1
            verify(tutorial.visible)
        }
    }
}
