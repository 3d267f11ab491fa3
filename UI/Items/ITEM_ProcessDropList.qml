import QtQuick
import "../Fonts"

// The running applications to add as a game; the list is refreshed each time it opens.
Item {
    id: root
    property int currentSelection: -1
    property Item parentBoundToCheck: parent
    property int listViewHeight: 200
    property bool showLoader: false
    readonly property var processes: typeof modelProcess === "undefined" || !modelProcess ? [] : modelProcess
    signal dropListOpen()
    signal dropListClose()
    signal dataSourceChanged(int aCount)

    function closeDropList() { list.close() }
    function reset() { currentSelection = -1 }
    function getCurrentSelectedProcess() { return currentSelection >= 0 ? processes[currentSelection] : null }

    onProcessesChanged: dataSourceChanged(processes.length)

    width: 230
    height: 36

    ITEM_ScrollableDropList {
        id: list
        anchors.fill: parent
        dataSource: root.processes
        showLoader: root.showLoader
        listViewHeight: root.listViewHeight
        parentBoundToCheck: root.parentBoundToCheck
        currentSelection: root.currentSelection
        noSelectionTitle: qsTr("Select")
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
            width: 230
            height: 36
            Rectangle { anchors.fill: parent; color: "#383838"; z: -1 }
            Image {
                x: 12
                anchors.verticalCenter: parent.verticalCenter
                width: 16
                height: 16
                asynchronous: true
                sourceSize.width: 128
                sourceSize.height: 128
                source: entry.modelData.icon || ""
            }
            Text {
                x: 40
                anchors.verticalCenter: parent.verticalCenter
                width: 180
                text: entry.modelData.title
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
                onClicked: { list.currentSelection = entry.index; list.close() }
            }
        }
    }
}
