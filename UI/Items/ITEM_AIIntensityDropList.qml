import QtQuick
import "../Fonts"

// The two AI effect intensities.
Item {
    id: root
    property int currentSelection: 0
    property Item parentBoundToCheck: parent
    signal dropListOpen()
    signal dropListClose()

    function closeDropList() { list.close() }

    width: 230
    height: 36

    readonly property var rows: [
        { name: qsTr("L-<font face='%1'>Normal</font>"), title: qsTr("L-Normal") },
        { name: qsTr("L-<font face='%1'>Intense</font>"), title: qsTr("L-Intense") }
    ]

    ITEM_DropList {
        id: list
        anchors.fill: parent
        dataSource: root.rows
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
            width: ListView.view ? ListView.view.width : 230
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
