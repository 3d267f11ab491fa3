import QtQuick
import "../Fonts"
import "../Effects"

// Drop list over a longer list: nothing chosen by default, at most `listViewHeight` open (then
// it scrolls), an optional icon of the selected element and a loader while the list fills.
Item {
    id: root
    property var dataSource: null
    property Component delegateItem
    property int currentSelection: -1
    property string noSelectionTitle: qsTr("Select")
    property int titleTextFormat: Text.AutoText
    // Turns an element's title into the text shown for the selection (for lists whose titles are
    // translated where they are shown).
    property var shownTitle: function(title) { return title }
    property bool showIcon: true
    property int listViewHeight: 200
    property bool showLoader: false
    property Item parentBoundToCheck: parent
    readonly property int rowHeight: 36
    readonly property int count: countOf(dataSource)
    readonly property bool isOpen: state === "OpenUp" || state === "OpenDown"
    readonly property int visibleListHeight: Math.min(listViewHeight, count * rowHeight)
    readonly property var selectedElement: element(currentSelection)
    readonly property string currentSelectionTitle: {
        const e = selectedElement
        if (!e)
            return noSelectionTitle
        const text = root.shownTitle(e.title !== undefined && e.title !== "" ? e.title : (e.name !== undefined ? e.name : ""))
        return titleTextFormat === Text.RichText ? text.replace("%1", Fonts.fontBold.zvname) : text
    }
    readonly property string currentSelectionIcon: {
        const e = selectedElement
        return e && e.icon !== undefined ? e.icon : ""
    }
    property alias highlightPos: list.highlightPos
    property alias listView: list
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
    function openDirection() {
        const bound = parentBoundToCheck ? parentBoundToCheck : parent
        const y = bound ? root.mapToItem(bound, 0, 0).y : 0
        const boundHeight = bound ? bound.height : Infinity
        return (y + visibleListHeight + 2 + rowHeight > boundHeight) ? "OpenUp" : "OpenDown"
    }

    onOpen: state = openDirection()
    onClose: state = ""

    Rectangle {
        anchors.fill: parent
        radius: 4
        color: "#ffffff"
        opacity: root.isOpen ? 0.22 : (buttonMouse.pressed ? 0.12 : 0.06)
    }
    Image {
        id: icon
        visible: root.showIcon && root.currentSelectionIcon !== ""
        anchors.left: parent.left
        anchors.leftMargin: 12
        anchors.verticalCenter: parent.verticalCenter
        width: 16
        height: 16
        asynchronous: true
        smooth: true
        source: visible ? root.currentSelectionIcon : ""
    }
    Text {
        anchors.left: icon.visible ? icon.right : parent.left
        anchors.leftMargin: icon.visible ? 8 : 12
        anchors.right: arrow.left
        anchors.rightMargin: 8
        anchors.verticalCenter: parent.verticalCenter
        text: root.currentSelectionTitle
        textFormat: root.titleTextFormat
        color: "#ffffff"
        font.family: Fonts.fontRegular.zvname
        font.pixelSize: 12
        elide: Text.ElideRight
        opacity: root.enabled && root.count > 0 ? 1 : 0.5
    }
    Image {
        id: arrow
        visible: !(root.showLoader && root.isOpen)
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
    ITEM_LoaderIcon {
        visible: root.showLoader && root.isOpen
        anchors.right: parent.right
        anchors.rightMargin: 8
        anchors.verticalCenter: parent.verticalCenter
    }
    MouseArea {
        id: buttonMouse
        anchors.fill: parent
        enabled: !(root.showLoader && root.isOpen)
        cursorShape: Qt.PointingHandCursor
        onClicked: root.isOpen ? root.close() : root.open()
    }

    Item {
        id: popup
        width: root.width
        height: root.visibleListHeight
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
            boundsBehavior: Flickable.StopAtBounds
            model: root.dataSource
            delegate: root.delegateItem
            currentIndex: root.currentSelection === -1 ? 0 : root.currentSelection
            Rectangle {
                y: list.highlightPos
                width: list.width
                height: root.rowHeight
                color: "#ffffff"
                opacity: 0.08
                visible: list.count > 0
            }
        }
        Rectangle {
            id: scrollBar
            visible: list.contentHeight > list.height
            anchors.right: parent.right
            width: 7
            radius: 3
            color: "#3e3e3e"
            height: list.contentHeight > 0 ? list.height * list.height / list.contentHeight : 0
            y: list.contentHeight > list.height ? list.contentY / (list.contentHeight - list.height) * (list.height - height) : 0
        }
    }
}
