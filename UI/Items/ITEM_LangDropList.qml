import QtQuick
import "../Fonts"

// The language drop list: automatic, then the nineteen languages (row = language value + 1).
Item {
    id: root
    property int currentSelection: 0
    property Item parentBoundToCheck: parent
    property int listViewHeight: 215
    signal dropListOpen()
    signal dropListClose()
    // Raised when the user picks a row.
    signal picked(int row)

    function closeDropList() { list.close() }

    width: 230
    height: 36

    readonly property var rows: [
        qsTr("L-<font face='%1'>Automatic</font>"),
        qsTr("L-<font face='%1'>English</font> (English)"),
        qsTr("L-<font face='%1'>French</font> (Français)"),
        qsTr("L-<font face='%1'>German</font> (Deutsche)"),
        qsTr("L-<font face='%1'>Dutch</font> (Nederlands)"),
        qsTr("L-<font face='%1'>Italian</font> (Italiano)"),
        qsTr("L-<font face='%1'>Spanish</font> (Español)"),
        qsTr("L-<font face='%1'>Portuguese</font> (Português)"),
        qsTr("L-<font face='%1'>Czech</font> (čeština)"),
        qsTr("L-<font face='%1'>Japanese</font> (日本語)"),
        qsTr("L-<font face='%1'>Korean</font> (한국어)"),
        qsTr("L-<font face='%1'>Polish</font> (Polski)"),
        qsTr("L-<font face='%1'>Turkish</font> (Türkçe)"),
        qsTr("L-<font face='%1'>Chinese (Simplified)</font> (大陆简体)"),
        qsTr("L-<font face='%1'>Chinese (Traditional)</font> (台灣正體)"),
        qsTr("L-<font face='%1'>Russian</font> (Pусский)"),
        qsTr("L-<font face='%1'>Danish</font> (Dansk)"),
        qsTr("L-<font face='%1'>Finnish</font> (Suomi)"),
        qsTr("L-<font face='%1'>Norwegian</font> (Norsk)"),
        qsTr("L-<font face='%1'>Swedish</font> (Svenska)")
    ].map(text => ({ title: text })) // qmllint disable type

    ITEM_ScrollableDropList {
        id: list
        anchors.fill: parent
        showIcon: false
        titleTextFormat: Text.RichText
        dataSource: root.rows
        listViewHeight: root.listViewHeight
        parentBoundToCheck: root.parentBoundToCheck
        currentSelection: root.currentSelection
        onOpen: root.dropListOpen()
        onClose: root.dropListClose()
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
                text: entry.modelData.title.arg(Fonts.fontBold.zvname)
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
                    list.close()
                    root.picked(entry.index)
                }
            }
        }
    }
}
