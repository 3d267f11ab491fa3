import QtQuick
import "../Fonts"
import "../Util/DisplayLayout.js" as Layout

// The display arrangement: the automatic switch, one tile per display (at least one stays
// selected; with AI effects only one) and a description line per display.
Item {
    id: root
    property int displayListWidth: width
    property int displayListHeight: 300
    property var displayList: [
        { width: 1920, height: 1080, x: 0, y: 0, desc: "Display 1", selected: true, primary: true },
        { width: 1280, height: 1024, x: 1920, y: 0, desc: "Display 2", selected: false, primary: false }
    ]
    property int displayYOffset: 40
    readonly property bool aiLimitsSelection: settings.aiDetectGameEventsEnabled
        || (typeof aiContentTracker !== "undefined" && aiContentTracker !== null && aiContentTracker.enabledForAutoSync === true)
    readonly property bool showAiWarning: aiLimitsSelection && !settings.automaticDisplay

    width: 400
    height: 364

    function tile(i) { return tiles.itemAt(i) }

    function generateDisplayGraphics() {
        const list = displayList || []
        const placed = Layout.layout(list, displayListWidth, displayListHeight, displayYOffset)
        for (let i = 0; i < tiles.count; ++i) {
            const t = tiles.itemAt(i)
            const d = list[i]
            if (!t || !d || !placed.tiles[i]) {
                if (t) t.visible = false
                continue
            }
            t.idx = i
            t.displayX = placed.tiles[i].x
            t.displayY = placed.tiles[i].y
            t.displayWidth = placed.tiles[i].width
            t.displayHeight = placed.tiles[i].height
            t.visible = true
            t.enabled = !settings.automaticDisplay
            t.selected = settings.automaticDisplay ? d.primary === true : d.selected === true
            t.resolution = d.width + " x " + d.height
        }
    }
    onDisplayListChanged: Qt.callLater(generateDisplayGraphics) // qmllint disable type
    onDisplayListWidthChanged: Qt.callLater(generateDisplayGraphics) // qmllint disable type
    Component.onCompleted: generateDisplayGraphics()

    property bool aiWarningShownOnce: false
    onShowAiWarningChanged: {
        if (showAiWarning) {
            height += 20
            displayYOffset += 20
            aiWarningShownOnce = true
        } else if (aiWarningShownOnce) {
            height -= 20
            displayYOffset -= 20
        }
        generateDisplayGraphics()
    }

    function onDisplaySelected(idx, selected) {
        const list = displayList || []
        if (!selected) {
            let anySelected = false
            for (let i = 0; i < list.length; ++i)
                anySelected = anySelected || tile(i).selected
            if (!anySelected) {
                tile(idx).selected = true
                return
            }
        }
        settings.selectDisplay(idx, selected)
        if (selected && aiLimitsSelection) {
            for (let i = 0; i < list.length; ++i) {
                if (i !== idx && tile(i).selected) {
                    tile(i).selected = false
                    settings.selectDisplay(i, false)
                }
            }
        }
    }

    Text {
        id: autoText
        width: parent.width - 70
        wrapMode: Text.WordWrap
        textFormat: Text.RichText
        text: qsTr("L-<font face='%1'>Auto detect primary display.</font> <span style='color: rgba(255, 255, 255, 0.7)'>When enabled Corvane will automatically sync with the primary display</span>").arg(Fonts.fontBold.name)
        color: "#ffffff"
        font.family: Fonts.fontRegular.name
        font.pixelSize: 12
    }
    ITEM_Switch {
        id: autoSwitch
        objectName: "automaticSwitch"
        anchors.right: parent.right
        anchors.verticalCenter: autoText.verticalCenter
        checkedStart: settings.automaticDisplay
        onCheckedReadChanged: {
            for (let i = 0; i < tiles.count; ++i) {
                const t = tiles.itemAt(i)
                if (checkedRead) {
                    const d = (root.displayList || [])[i]
                    t.selected = d ? d.primary === true : false
                    t.enabled = false
                } else {
                    t.enabled = true
                }
            }
        }
        onClicked: settings.automaticDisplay = checkedRead
        Connections {
            target: settings
            function onAutomaticDisplayChanged() { autoSwitch.checkedStart = Qt.binding(() => settings.automaticDisplay) }
        }
    }
    Text {
        objectName: "aiWarning"
        anchors.top: autoText.bottom
        anchors.topMargin: 6
        width: parent.width
        visible: root.showAiWarning
        wrapMode: Text.WordWrap
        textFormat: Text.RichText
        text: qsTr("L-<span style='color: rgba(255, 255, 255, 0.7)'>* Multiple displays selection is not available because ai enhanced light effects is enabled.</span>")
        color: "#ffffff"
        font.family: Fonts.fontRegular.name
        font.pixelSize: 10
    }
    Repeater {
        id: tiles
        model: (root.displayList || []).length
        ITEM_Display {
            objectName: "item_display" + index
            required property int index
            onDisplaySelected: (i, s) => root.onDisplaySelected(i, s)
            Component.onCompleted: Qt.callLater(root.generateDisplayGraphics)
        }
    }
    Repeater {
        model: root.displayList || []
        Item {
            id: line
            required property var modelData
            required property int index
            y: root.displayListHeight + root.displayYOffset + index * 20
            width: root.width
            height: 20
            ITEM_DisplayDesc {
                objectName: "item_display_desc" + line.index
                width: line.width
                index: line.index
                name: line.modelData.desc
            }
        }
    }
}
