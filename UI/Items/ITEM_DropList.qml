import QtQuick
import "../Fonts"
import "../Effects"

// Drop list: a 36-high button showing the selected element's title; clicking opens the list of
// rows (`delegateItem`) below the button, or above it when it would not fit in
// `parentBoundToCheck`. Rows reach the control as `ListView.view.dropList`.
Item {
    id: root
    property var dataSource: null
    property Component delegateItem
    property int currentSelection: 0
    readonly property string currentSelectionTitle: {
        const e = element(currentSelection)
        return e && e.title !== undefined ? e.title : ""
    }
    property Item parentBoundToCheck: parent
    readonly property bool isOpen: state === "OpenUp" || state === "OpenDown"
    readonly property int rowHeight: 36
    readonly property int listHeight: count * rowHeight
    readonly property int count: countOf(dataSource)
    property alias highlightPos: list.highlightPos
    signal open()
    signal close()

    width: 230
    height: 36

    function countOf(source) {
        if (!source)
            return 0
        if (source.count !== undefined)
            return source.count
        return source.length !== undefined ? source.length : 0
    }
    function element(index) {
        if (!dataSource || index < 0 || index >= count)
            return null
        return typeof dataSource.get === "function" ? dataSource.get(index) : dataSource[index]
    }
    // Opens upwards when the list would pass the bound's bottom.
    function openDirection() {
        const bound = parentBoundToCheck ? parentBoundToCheck : parent
        const y = bound ? root.mapToItem(bound, 0, 0).y : 0
        const boundHeight = bound ? bound.height : Infinity
        return (y + listHeight + 2 + rowHeight > boundHeight) ? "OpenUp" : "OpenDown"
    }

    onOpen: state = openDirection()
    onClose: state = ""

    Rectangle {
        id: button
        anchors.fill: parent
        radius: 4
        color: "#ffffff"
        opacity: root.isOpen ? 0.22 : (buttonMouse.pressed ? 0.12 : 0.06)
    }
    Text {
        id: title
        anchors.left: parent.left
        anchors.leftMargin: 12
        anchors.right: arrow.left
        anchors.rightMargin: 8
        anchors.verticalCenter: parent.verticalCenter
        text: root.currentSelectionTitle
        textFormat: Text.RichText
        color: "#ffffff"
        font.family: Fonts.fontRegular.zvname
        font.pixelSize: 12
        elide: Text.ElideRight
        opacity: root.enabled ? 1 : 0.5
    }
    Image {
        id: arrow
        anchors.right: parent.right
        anchors.rightMargin: 12
        anchors.verticalCenter: parent.verticalCenter
        width: 13
        height: 9
        source: "../Images/Settings/ICO_open.png"
        opacity: root.enabled ? 1 : 0.5
        rotation: root.isOpen ? 180 : 0
        Behavior on rotation { NumberAnimation { duration: 250; easing.type: Easing.OutExpo } }
    }
    MouseArea {
        id: buttonMouse
        anchors.fill: parent
        cursorShape: Qt.PointingHandCursor
        onClicked: root.isOpen ? root.close() : root.open()
    }

    Item {
        id: popup
        width: root.width
        height: root.listHeight
        visible: opacity > 0
        opacity: root.isOpen ? 1 : 0
        y: root.state === "OpenUp" ? -height - 2 : root.height + 2
        z: 10
        Behavior on opacity { NumberAnimation { duration: 250; easing.type: Easing.OutExpo } }

        ZVDropShadowGB {
            anchors.fill: listBackground
            source: listBackground
            verticalOffset: root.state === "OpenUp" ? -4 : 4
            radius: 12
            color: "#80000000"
        }
        Rectangle {
            id: listBackground
            anchors.fill: parent
            radius: 4
            color: "#383838"
        }
        ListView {
            id: list
            property real highlightPos: 0
            property Item dropList: root
            anchors.fill: parent
            clip: true
            interactive: false
            model: root.dataSource
            delegate: root.delegateItem
            currentIndex: root.currentSelection === -1 ? 0 : root.currentSelection
            Rectangle {
                y: list.highlightPos
                width: list.width
                height: root.rowHeight
                color: "#ffffff"
                opacity: 0.08
            }
        }
    }
}
