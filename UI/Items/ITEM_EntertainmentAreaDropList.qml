import QtQuick
import "../Fonts"

// The entertainment-area drop list of a game card, over the area list; Delete while it has the
// focus asks to clear the choice.
Item {
    id: root
    property int currentSelection: -1
    property Item parentBoundToCheck: parent
    property int listViewHeight: 200
    signal dropListOpen()
    signal dropListClose()
    signal dropListDelete()

    function closeDropList() { list.close() }
    function reset() { currentSelection = -1 }

    width: 200
    height: 36

    Keys.onDeletePressed: root.dropListDelete()

    ITEM_ScrollableDropList {
        id: list
        anchors.fill: parent
        dataSource: modelEntertainmentArea
        showIcon: false
        listViewHeight: root.listViewHeight
        noSelectionTitle: qsTr("L-Default Entertainment Area")
        parentBoundToCheck: root.parentBoundToCheck
        currentSelection: root.currentSelection
        onOpen: { root.forceActiveFocus(); root.dropListOpen() }
        onClose: { root.focus = false; root.dropListClose() }
        // Only a row the user picked writes the owner's value; a change from the owner's side
        // keeps the binding as it is.
        onCurrentSelectionChanged: {
            if (currentSelection !== root.currentSelection) {
                root.currentSelection = currentSelection
                currentSelection = Qt.binding(() => root.currentSelection)
            }
        }
        delegateItem: Item {
            id: entry
            required property var modelData
            required property int index
            width: ListView.view ? ListView.view.width : 200
            height: 36
            Text {
                x: 12
                anchors.verticalCenter: parent.verticalCenter
                width: root.width - 50
                text: entry.modelData.name
                textFormat: Text.PlainText
                elide: Text.ElideRight
                color: "#ffffff"
                font.family: Fonts.fontBold.zvname
                font.weight: Font.Bold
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
