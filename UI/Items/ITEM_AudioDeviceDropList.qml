import QtQuick
import "../Fonts"

// The audio sources: icon and name per row.
Item {
    id: root
    property int currentSelection: 0
    property Item parentBoundToCheck: parent
    property int listViewHeight: 215
    property var dataSource: typeof modelAudioDevicesList === "undefined" ? [] : modelAudioDevicesList
    property bool showIcons: true
    signal dropListOpen()
    signal dropListClose()

    function closeDropList() { list.close() }

    width: 400
    height: 36

    ITEM_ScrollableDropList {
        id: list
        anchors.fill: parent
        showIcon: root.showIcons
        dataSource: root.dataSource
        listViewHeight: root.listViewHeight
        parentBoundToCheck: root.parentBoundToCheck
        currentSelection: root.currentSelection
        onOpen: root.dropListOpen()
        onClose: root.dropListClose()
        // Writes the outer value only when the user picked another row, then follows it again.
        onCurrentSelectionChanged: {
            if (currentSelection !== root.currentSelection)
                root.currentSelection = currentSelection
            currentSelection = Qt.binding(() => root.currentSelection)
        }
        delegateItem: Item {
            id: entry
            required property var modelData
            required property int index
            width: ListView.view ? ListView.view.width : 400
            height: 36
            Rectangle { anchors.fill: parent; color: "#383838"; z: -1 }
            Image {
                id: rowIcon
                visible: root.showIcons
                x: 12
                anchors.verticalCenter: parent.verticalCenter
                width: visible ? 16 : 0
                height: 16
                asynchronous: true
                mipmap: true
                sourceSize.width: 128
                sourceSize.height: 128
                source: visible && entry.modelData.icon ? entry.modelData.icon : ""
            }
            Text {
                x: rowIcon.visible ? 40 : 12
                anchors.verticalCenter: parent.verticalCenter
                width: parent.width - x - 12
                text: root.showIcons ? entry.modelData.title : entry.modelData.name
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
