import QtQuick
import "../Fonts"
import "../Effects"

// Chooses the built-in scenes copied into the zone made when an area is linked to a zone.
Item {
    id: root
    property Item blurSource: null
    signal ok(var aSelectedScenes)
    signal cancel()

    width: 352
    height: 536
    state: "Closed"
    states: [
        State { name: "Opened"; PropertyChanges { target: root; visible: true; opacity: 1 } PropertyChanges { target: panel; offset: 0 } },
        State { name: "Closed"; PropertyChanges { target: root; visible: false; opacity: 0 } PropertyChanges { target: panel; offset: 50 } }
    ]
    transitions: [
        Transition {
            to: "Opened"
            SequentialAnimation {
                PropertyAction { target: root; property: "visible"; value: true }
                ScriptAction { script: blur.refresh() }
                ParallelAnimation {
                    NumberAnimation { target: root; property: "opacity"; duration: 325; easing.type: Easing.InOutExpo }
                    NumberAnimation { target: panel; property: "offset"; duration: 325; easing.type: Easing.InOutBack }
                }
            }
        },
        Transition {
            to: "Closed"
            SequentialAnimation {
                ParallelAnimation {
                    NumberAnimation { target: root; property: "opacity"; duration: 325; easing.type: Easing.InOutExpo }
                    NumberAnimation { target: panel; property: "offset"; duration: 325; easing.type: Easing.InOutBack }
                }
                PropertyAction { target: root; property: "visible"; value: false }
            }
        }
    ]

    ITEM_BlurredSnapshot { id: blur; anchors.fill: parent; blurSource: root.blurSource; active: root.visible }
    MouseArea {
        anchors.fill: parent
        onClicked: { root.state = "Closed"; root.cancel() }
    }
    Item {
        id: panel
        property real offset: 50
        anchors.centerIn: parent
        width: 606
        height: 572
        transform: Translate { y: panel.offset }
        ZVDropShadowGB { anchors.fill: card; source: card; verticalOffset: 7; radius: 20; color: "#80000000" }
        Rectangle {
            id: card
            anchors.fill: parent
            radius: 8
            color: "#1f1f1f"
            MouseArea { anchors.fill: parent }  // clicks on the panel stay here
            Column {
                id: column
                x: 40
                y: 30
                width: parent.width - 80
                spacing: 12
                Text {
                    text: qsTr("Choose scenes")
                    color: "#ffffff"
                    font.family: Fonts.fontBold.zvname
                    font.weight: Font.Bold
                    font.pixelSize: 24
                }
                Text {
                    width: parent.width
                    wrapMode: Text.WordWrap
                    text: qsTr("L-Corvane will create a zone with the lights in your entertainment area. This zone will be visible in the Dravlen Qir mobile app, so scenes you create there can be activated through the Corvane app. When Corvane is running, it will automatically keep the zone in sync with the linked entertainment area. You can revert back to the default scenes by deleting the zone. Please select the initial set of scenes you’d like to be created.")
                    color: "#ffffff"
                    opacity: 0.7
                    font.family: Fonts.fontRegular.zvname
                    font.pixelSize: 12
                }
                ITEM_SceneGallery {
                    id: gallery
                    objectName: "gallery"
                    // Whole rows, as many as fit above the button and its bottom margin: a row
                    // cut at the fold would hide its ticks.
                    readonly property real room: card.height - column.y - y - column.spacing - okButton.height - 20
                    width: parent.width
                    height: rowHeight * Math.max(1, Math.min(rowCount, Math.floor(room / rowHeight)))
                }
                ITEM_Button {
                    id: okButton
                    objectName: "okButton"
                    text: qsTr("L-Ok")
                    textSize: 14
                    bgColor: "#7bcc00"
                    textColor: "#ffffff"
                    onClicked: {
                        root.state = "Closed"
                        root.ok(gallery.getSelectedScenes())
                    }
                }
            }
            ITEM_ButtonClose {
                anchors.right: parent.right
                anchors.rightMargin: 12
                y: 12
                width: 24
                height: 24
                onClicked: { root.state = "Closed"; root.cancel() }
            }
        }
    }
}
