import QtQuick
import "../Fonts"

// The built-in scenes: the special column (optional), the small scenes and the large
// entertainment scenes below them.
Item {
    id: root
    property bool showSpecial: false
    property int specialWidth: 160
    property int specialHeight: 72
    property int specialCellGap: 15
    property int sceneWidth: 72
    property int sceneHeight: 72
    property int sceneCellGap: 15
    property int entertainmentSceneWidth: 72
    property int entertainmentSceneHeight: 72
    property int entertainmentSceneCellGap: 15
    property bool sceneCardsEnabled: true
    property bool glowEnabled: false
    property bool useNotification: false
    property bool showLabel: true
    property int currentScene: 0
    readonly property real contentHeight: sceneGrid.contentHeight + entertainmentGrid.contentHeight
    signal sceneSelected(int id, string background, bool use3ColorsGradient)

    width: 368
    height: contentHeight

    function noticeDescription() {
        const area = tarvo.selectedArea
        const name = area ? area.name : ""
        return tarvo.streaming ? qsTr("L-%1 is syncing").arg(name)
                               : qsTr("L-%1 is syncing with %2").arg(name).arg(area ? area.owner : "")
    }

    GridView {
        id: specialGrid
        visible: root.showSpecial
        enabled: root.showSpecial
        width: visible ? root.specialWidth + root.specialCellGap : 0
        height: contentHeight
        cellWidth: root.specialWidth + root.specialCellGap
        cellHeight: root.specialHeight + root.specialCellGap
        interactive: false
        model: typeof modelSpecialScene === "undefined" ? [] : modelSpecialScene
        delegate: ITEM_SceneCard {
            required property var modelData
            width: root.specialWidth
            height: root.specialHeight
            label: qsTranslate("QObject", modelData.label)
            glowEnabled: false
            current: root.currentScene === modelData.idx
            backgroundImageSrc: modelData.backgroundImageSrc
            imageSrc: modelData.imageSrc
            leftGradientColor: modelData.leftGradientColor
            middleGradientColor: modelData.middleGradientColor
            rightGradientColor: modelData.rightGradientColor
            selectedTextColor: modelData.selectedTextColor
            use3ColorsGradient: modelData.use3ColorsGradient
            onSelected: root.sceneSelected(modelData.idx, modelData.appBackgroundSrc, modelData.use3ColorsGradient)
        }
    }
    GridView {
        id: sceneGrid
        x: specialGrid.width
        width: root.width - x
        height: contentHeight
        cellWidth: root.sceneWidth + root.sceneCellGap
        cellHeight: root.sceneHeight + root.sceneCellGap
        interactive: false
        snapMode: GridView.SnapToRow
        model: typeof modelScene === "undefined" ? [] : modelScene
        delegate: SceneCell { cardWidth: root.sceneWidth; cardHeight: root.sceneHeight; showText: false }
    }
    GridView {
        id: entertainmentGrid
        objectName: "entertainmentGrid"
        x: specialGrid.width
        y: sceneGrid.height
        width: root.width - x
        height: contentHeight
        cellWidth: root.entertainmentSceneWidth + root.entertainmentSceneCellGap
        cellHeight: root.entertainmentSceneHeight + root.entertainmentSceneCellGap
        interactive: false
        snapMode: GridView.SnapToRow
        model: typeof modelEntertainmentScene === "undefined" ? [] : modelEntertainmentScene
        delegate: SceneCell { cardWidth: root.entertainmentSceneWidth; cardHeight: root.entertainmentSceneHeight; showText: root.showLabel }
    }

    component SceneCell: Item {
        id: cell
        required property var modelData
        property int cardWidth: 72
        property int cardHeight: 72
        property bool showText: false
        width: cardWidth
        height: cardHeight
        z: card.customHovered ? 10 : 0
        ITEM_SceneCard {
            id: card
            objectName: "scene" + cell.modelData.idx
            anchors.fill: parent
            label: cell.showText ? qsTranslate("QObject", cell.modelData.label) : ""
            glowEnabled: root.glowEnabled
            enabled: root.sceneCardsEnabled
            current: root.currentScene === cell.modelData.idx
            backgroundImageSrc: cell.modelData.backgroundImageSrc
            imageSrc: cell.modelData.imageSrc
            leftGradientColor: cell.modelData.leftGradientColor
            middleGradientColor: cell.modelData.middleGradientColor
            rightGradientColor: cell.modelData.rightGradientColor
            selectedTextColor: cell.modelData.selectedTextColor
            use3ColorsGradient: cell.modelData.use3ColorsGradient
            onSelected: root.sceneSelected(cell.modelData.idx, cell.modelData.appBackgroundSrc, cell.modelData.use3ColorsGradient)
        }
        ITEM_Notification_Scene {
            anchors.horizontalCenter: parent.horizontalCenter
            anchors.bottom: parent.top
            anchors.bottomMargin: -20
            enabled: root.useNotification && card.customState === "Hover2"
            title: qsTr("L-Can't select scenes")
            description: root.noticeDescription()
        }
    }
}
