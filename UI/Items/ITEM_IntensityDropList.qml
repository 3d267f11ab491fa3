import QtQuick
import "../Fonts"

// The intensity drop list of a game card: the four intensity presets.
Item {
    id: root
    property int currentSelection: 0
    property Item parentBoundToCheck: parent
    signal dropListOpen()
    signal dropListClose()

    function closeDropList() { list.close() }

    width: 230
    height: 36

    // The translated rows (a list model cannot call qsTr in its elements).
    readonly property var rows: [
        { name: qsTr("L-<font face='%1'>Subtle</font>"), title: qsTr("L-Subtle") },
        { name: qsTr("L-<font face='%1'>Normal</font>"), title: qsTr("L-Normal") },
        { name: qsTr("L-<font face='%1'>Intense</font>"), title: qsTr("L-Intense") },
        { name: qsTr("L-<font face='%1'>Ultra</font>"), title: qsTr("L-Ultra") }
    ]

    ITEM_DropList {
        id: list
        anchors.fill: parent
        dataSource: root.rows
        parentBoundToCheck: root.parentBoundToCheck
        currentSelection: root.currentSelection
        onOpen: root.dropListOpen()
        onClose: root.dropListClose()
        // The owner's value is written only when the user picked another row; the binding to it
        // is set again in every case.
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
