import QtQuick
import "../Fonts"

// The number of light channels of the audio preferences: match the lights, or 1 to 10.
Item {
    id: root
    property int currentSelection: 0
    property Item parentBoundToCheck: parent
    property int listViewHeight: 215
    signal dropListOpen()
    signal dropListClose()

    function closeDropList() { list.close() }

    width: 390
    height: 36

    readonly property var rows: [
        { name: qsTr("L-<font face='%1'>Match lights number</font>"), title: qsTr("L-Match lights number") },
        { name: qsTr("L-<font face='%1'>1</font>"), title: qsTr("L-1") },
        { name: qsTr("L-<font face='%1'>2</font>"), title: qsTr("L-2") },
        { name: qsTr("L-<font face='%1'>3</font>"), title: qsTr("L-3") },
        { name: qsTr("L-<font face='%1'>4</font>"), title: qsTr("L-4") },
        { name: qsTr("L-<font face='%1'>5</font>"), title: qsTr("L-5") },
        { name: qsTr("L-<font face='%1'>6</font>"), title: qsTr("L-6") },
        { name: qsTr("L-<font face='%1'>7</font>"), title: qsTr("L-7") },
        { name: "<font face='%1'>8</font>", title: "8" },
        { name: "<font face='%1'>9</font>", title: "9" },
        { name: "<font face='%1'>10</font>", title: "10" }
    ]

    ITEM_ScrollableDropList {
        id: list
        anchors.fill: parent
        enabled: root.enabled
        showIcon: false
        dataSource: root.rows
        listViewHeight: root.listViewHeight
        parentBoundToCheck: root.parentBoundToCheck
        currentSelection: root.currentSelection
        onOpen: root.dropListOpen()
        onClose: root.dropListClose()
        onCurrentSelectionChanged: {
            if (currentSelection !== root.currentSelection)
                root.currentSelection = currentSelection
            currentSelection = Qt.binding(() => root.currentSelection)
        }
        delegateItem: Item {
            id: entry
            required property var modelData
            required property int index
            width: ListView.view ? ListView.view.width : 390
            height: 36
            Rectangle { anchors.fill: parent; color: "#383838"; z: -1 }
            Text {
                x: 12
                anchors.verticalCenter: parent.verticalCenter
                text: entry.modelData.name.arg(Fonts.fontBold.zvname)
                textFormat: Text.RichText
                color: "#ffffff"
                font.family: Fonts.fontRegular.zvname
                font.pixelSize: 12
            }
            MouseArea {
                anchors.fill: parent
                hoverEnabled: true
                cursorShape: Qt.PointingHandCursor
                onEntered: list.highlightPos = entry.index * 36
                onClicked: {
                    list.currentSelection = entry.index
                    list.close()
                }
            }
        }
    }
}
