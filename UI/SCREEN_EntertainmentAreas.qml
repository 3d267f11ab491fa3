import QtQuick
import "Items"

// Settings screen: the bridge's entertainment areas, choosing one and linking it to a zone.
Item {
    id: root
    property string title: qsTr("L-Entertainment areas")
    property string description: qsTr("L-You can configure additional areas or edit existing ones in the official Dravlen Qir app. Available on the Google Playstore and the Apple Appstore")
    property int linkingIndex: -1

    width: 704
    height: 720

    // Opens the default-scenes question; one answer links the card's area.
    function linkToZone(index) {
        if (!default_scene_popup)
            return
        linkingIndex = index
        zoneAnswer.target = default_scene_popup
        default_scene_popup.state = "Opened"
    }
    Connections {
        id: zoneAnswer
        target: null
        // One answer, then disarmed; a handler that disarms itself can still be reached once
        // more by the same signal, so every handler first checks that it is armed.
        ignoreUnknownSignals: true
        function onOk(aSelectedScenes) {
            if (!zoneAnswer.target)
                return
            zoneAnswer.target = null
            tarvo.linkEGToZone(root.linkingIndex, aSelectedScenes)
        }
        function onCancel() { if (!zoneAnswer.target) return; zoneAnswer.target = null }
    }

    GridView {
        id: areaGrid
        x: 60
        width: 584
        height: 434
        cellWidth: 194
        cellHeight: 120
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        model: modelEntertainmentArea
        delegate: ITEM_DailyUI_EntertainmentArea {
            required property var modelData
            width: 184
            height: 110
            index: modelData.index
            name: modelData.name
            lights: modelData.enabled
            owner: modelData.owner ? modelData.owner : ""
            isLinkedToZone: modelData.linkedToZone === true
            current: tarvo.selectedArea !== null && tarvo.selectedArea.index === modelData.index
            zoneOpButtonIsVisible: current && tarvo.linkToZoneSupported
            notifVisualParent: root
            notifMoveToCheck: areaGrid.contentY
            onSelected: tarvo.selectedArea = modelData
            onLinkToZone: root.linkToZone(modelData.index)
            onUnlinkFromZone: tarvo.unlinkEGFromZone(modelData.index)
        }
        Rectangle {
            visible: areaGrid.count > 15
            parent: areaGrid
            anchors.right: parent.right
            width: 7
            radius: 3
            color: "#3e3e3e"
            height: areaGrid.visibleArea.heightRatio * areaGrid.height
            y: areaGrid.visibleArea.yPosition * areaGrid.height
        }
    }
}
