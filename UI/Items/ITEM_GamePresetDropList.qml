import QtQuick
import "../Fonts"

// The capture presets of a game card.
Item {
    id: root
    property int currentSelection: 0
    property Item parentBoundToCheck: parent
    property int listViewHeight: 200
    signal dropListOpen()
    signal dropListClose()

    function closeDropList() { list.close() }
    function reset() { currentSelection = 0 }
    // Preset names come from the configuration; the built-in ones have a translation under their
    // "L-" key, a name of the user's own shows as it is.
    function presetTitle(name) {
        const key = name.startsWith("L-") ? name : "L-" + name
        const translated = qsTranslate("QObject", key)
        return translated === key ? name : translated
    }

    width: 200
    height: 36

    ITEM_ScrollableDropList {
        id: list
        anchors.fill: parent
        enabled: root.enabled
        showIcon: false
        shownTitle: root.presetTitle
        dataSource: typeof modelGamePreset === "undefined" ? [] : modelGamePreset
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
            required property var modelData
            required property int index
            width: ListView.view ? ListView.view.width : 200
            height: 36
            Rectangle { anchors.fill: parent; color: "#383838"; z: -1 }
            Text {
                x: 12
                anchors.verticalCenter: parent.verticalCenter
                width: parent.width - 24
                text: root.presetTitle(modelData.title)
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
                onEntered: list.highlightPos = index * 36
                onClicked: { list.currentSelection = index; list.close() }
            }
        }
    }
}
