import QtQuick
import "Fonts"
import "Items"

// Settings screen: the known bridges, pairing a new one and forgetting them all.
Item {
    id: root
    property string title: qsTr("L-Qir Bridge")
    property string description: qsTr("L-Before you connect to a new bridge make sure that you’ve already set everything up in the official Dravlen Qir app.")

    width: 704
    height: 720

    // Forgetting the bridges during a search needs a restart; asked first.
    function deleteAll() {
        if (!tarvo.searching) {
            tarvo.deleteAllBridges(false)
            return
        }
        if (!popup_info)
            return
        popup_info.desc = qsTr("L-<span style='color: rgba(255, 255, 255, 0.7)'>You need to</span> <font face='%1'>restart Corvane</font> <span style='color: rgba(255, 255, 255, 0.7)'>for the change to take effect.</span>").arg(Fonts.fontBold.zvname)
        popup_info.okText = qsTr("L-Ok")
        popup_info.cancelText = qsTr("L-Cancel")
        popup_info.warning = false
        restartAnswer.target = popup_info
        popup_info.state = "Open"
    }
    Connections {
        id: restartAnswer
        target: null
        // One answer, then disarmed; a handler that disarms itself can still be reached once
        // more by the same signal, so every handler first checks that it is armed.
        function onOk() {
            if (!restartAnswer.target)
                return
            restartAnswer.target = null
            tarvo.deleteAllBridges(true)
            tarvo.restart()
        }
        function onCancel() { if (!restartAnswer.target) return; restartAnswer.target = null }
    }

    Row {
        id: buttons
        x: 60
        spacing: 12
        ITEM_Button {
            objectName: "connectNewBridge"
            text: qsTr("L-Connect new bridge")
            textSize: 12
            enabled: !tarvo.searching
            onClicked: tarvo.connectToNewBridge = true
        }
        ITEM_Button {
            objectName: "deleteAll"
            text: qsTr("L-Delete all")
            textSize: 12
            enabled: bridgeGrid.count > 0
            onClicked: root.deleteAll()
        }
    }
    GridView {
        id: bridgeGrid
        x: 60
        anchors.top: buttons.bottom
        anchors.topMargin: 40
        width: 564
        height: root.height - y - 34 - 150
        cellWidth: 188
        cellHeight: 70
        clip: true
        enabled: !tarvo.searching
        boundsBehavior: Flickable.StopAtBounds
        model: typeof modelBridge === "undefined" ? [] : modelBridge
        delegate: ITEM_Bridge {
            required property var modelData
            name: modelData.name
            current: modelData.current
            onSelected: tarvo.selectedBridge = modelData
        }
        Rectangle {
            visible: bridgeGrid.count > 18
            parent: bridgeGrid
            anchors.right: parent.right
            width: 7
            radius: 3
            color: "#3e3e3e"
            height: bridgeGrid.visibleArea.heightRatio * bridgeGrid.height
            y: bridgeGrid.visibleArea.yPosition * bridgeGrid.height
        }
    }
}
