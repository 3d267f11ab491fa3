import QtQuick
import "../Fonts"
import "../Util/Util.js" as Util
import "../Util/Links.js" as Links

// Adding a game: pick a running application or browse to one.
Rectangle {
    id: root
    property string filePath: ""
    property string fileName: ""
    property string sandboxTarget: ""
    property string sandboxName: ""
    property int method: 1
    property int processChanges: 0
    readonly property bool canAdd: filePath !== "" || processList.currentSelection >= 0
    signal gameAdded()

    width: 630
    height: 390
    radius: 12
    color: "#000000"

    function clear() {
        filePath = ""
        fileName = ""
        sandboxTarget = ""
        sandboxName = ""
        processList.closeDropList()
        processList.reset()
    }
    onVisibleChanged: clear()

    // A browsed file: application links are refused, anything else is taken.
    function fileChosen(url) {
        console.log(url)
        const text = String(url)
        fileName = text.substring(text.lastIndexOf("/") + 1)
        sandboxTarget = ""
        sandboxName = ""
        method = 2
        processList.reset()
        if (processtracker.isASteamLink(text)) {
            fileName = ""
            filePath = ""
            if (popup_info) {
                popup_info.desc = qsTr("L-<span style='color: rgba(255, 255, 255, 0.7)'>Unfortunately application links are not supported. Please locate the application file in the game's install directory, or use the option to add games automatically. <a href='%1'>Get support ›</a></span>")
                                  .arg(Links.entertainmentSupport)
                popup_info.okText = qsTr("L-Ok")
                popup_info.cancelText = ""
                popup_info.warning = false
                popup_info.state = "Open"
            }
        } else {
            filePath = text
        }
    }

    ITEM_LeftPanel {}
    Column {
        x: 260
        y: 40
        width: 340
        spacing: 12
        Text {
            text: qsTr("Add a game")
            color: "#ffffff"
            font.family: Fonts.fontBold.zvname
            font.weight: Font.Bold
            font.pixelSize: 24
        }
        Text {
            text: qsTr("Select from active programs:")
            color: "#ffffff"
            opacity: 0.7
            font.family: Fonts.fontRegular.zvname
            font.pixelSize: 12
        }
        ITEM_ProcessDropList {
            id: processList
            objectName: "processList"
            z: 2
            listViewHeight: 216
            parentBoundToCheck: root
            onDropListOpen: {
                reset()
                root.processChanges = 0
                showLoader = true
                processtracker.refreshProcessList()
            }
            onDataSourceChanged: count => {
                root.processChanges += 1
                if (root.processChanges === 2) {
                    showLoader = false
                    if (count === 0)
                        closeDropList()
                }
            }
            onCurrentSelectionChanged: {
                if (currentSelection === -1)
                    return
                const process = getCurrentSelectedProcess()
                root.fileName = ""
                root.filePath = ""
                root.sandboxTarget = process.sandboxTarget || ""
                root.sandboxName = process.sandboxName || ""
                root.method = 1
            }
        }
        Text {
            text: qsTr("Or browse manually:")
            color: "#ffffff"
            opacity: 0.7
            font.family: Fonts.fontRegular.zvname
            font.pixelSize: 12
        }
        Rectangle {
            visible: root.fileName !== ""
            width: 230
            height: 30
            radius: 4
            color: Qt.rgba(1, 1, 1, 0.08)
            Text {
                x: 10
                anchors.verticalCenter: parent.verticalCenter
                width: 210
                text: root.fileName
                textFormat: Text.PlainText
                elide: Text.ElideMiddle
                color: "#ffffff"
                font.family: Fonts.fontRegular.zvname
                font.pixelSize: 12
            }
        }
        ITEM_Button {
            objectName: "browseButton"
            text: root.fileName === "" ? qsTr("L-Select in browser") : qsTr("L-Change")
            textSize: 12
            bgColor: "#33ffffff"
            textColor: "#ffffff"
            enabled: fileDialog.status === Loader.Ready
            onClicked: {
                fileDialog.item.nameFilters = ["*" + processtracker.appExtension]
                fileDialog.item.currentFolder = processtracker.homeFolder
                fileDialog.item.open()
            }
        }
    }
    ITEM_Button {
        objectName: "addGameButton"
        anchors.right: parent.right
        anchors.rightMargin: 30
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 30
        text: qsTr("L-Add game")
        textSize: 14
        enabled: root.canAdd
        onClicked: {
            const process = processList.getCurrentSelectedProcess()
            const path = root.filePath !== "" ? root.filePath : (process ? process.path : "")
            processtracker.onCreateNewGameAutoTrack(path, root.sandboxTarget, root.sandboxName, root.method)
            root.gameAdded()
        }
    }
    Loader {
        id: fileDialog
        source: "ITEM_FileDialog.qml"
        onLoaded: item.title = qsTr("L-Please choose a file")
        Connections {
            target: fileDialog.item
            ignoreUnknownSignals: true
            function onAccepted() { root.fileChosen(fileDialog.item.selectedFile) } // qmllint disable type
        }
    }
}
