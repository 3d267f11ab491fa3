import QtQuick
import "Fonts"
import "Items"
import "Effects"
import "Util/DisplayLayout.js" as Layout

// Settings screen: which displays to capture, and the delay for wireless displays.
Item {
    id: root
    property string title: qsTr("L-Display preferences")
    property string description: ""
    readonly property int displayCount: settings.displayList ? settings.displayList.length : 0

    width: 704
    height: 720

    Flickable {
        id: flick
        x: 60
        y: 18
        width: 605
        height: 579
        contentWidth: 584
        contentHeight: selectionPanel.height + advancedPanel.height + 38
        clip: true
        Column {
            width: 584
            spacing: 20
            Rectangle {
                id: selectionPanel
                width: 584
                height: selectionHeading.height + selectionText.height + displayPanel.height + 99
                radius: 8
                color: Qt.rgba(1, 1, 1, 0.08)
                Text {
                    id: selectionHeading
                    x: 20
                    y: 22
                    text: qsTr("L-Display selection")
                    color: "#ffffff"
                    opacity: 0.6
                    font.family: Fonts.fontBold.name
                    font.weight: Font.Bold
                    font.pixelSize: 16
                }
                Text {
                    id: selectionText
                    x: 20
                    anchors.top: selectionHeading.bottom
                    anchors.topMargin: 12
                    width: 544
                    wrapMode: Text.WordWrap
                    textFormat: Text.RichText
                    text: qsTr("L-<font face='%1'>Display that Corvane should sync your lights with.</font> <span style='color: rgba(255, 255, 255, 0.7)'>The colors captured on the selected display will be synchronised with your lights.</span>").arg(Fonts.fontBold.name)
                    color: "#ffffff"
                    font.family: Fonts.fontRegular.name
                    font.pixelSize: 12
                }
                ITEM_DisplayPanel {
                    id: displayPanel
                    objectName: "displayPanel"
                    x: 20
                    anchors.top: selectionText.bottom
                    anchors.topMargin: 32
                    width: 584 - 40
                    displayListHeight: 280
                    height: 320 + 18 * root.displayCount
                    displayList: settings.displayList
                }
            }
            Rectangle {
                id: advancedPanel
                width: 584
                height: delayBox.visible ? advancedHeading.height + advancedText.height + delayBox.height + 40 + 40
                                         : advancedHeading.height + advancedText.height + 34 + 40
                radius: 8
                color: Qt.rgba(1, 1, 1, 0.08)
                Text {
                    id: advancedHeading
                    x: 20
                    y: 22
                    text: qsTr("L-Advanced")
                    color: "#ffffff"
                    opacity: 0.5
                    font.family: Fonts.fontBold.name
                    font.weight: Font.Bold
                    font.pixelSize: 16
                }
                Text {
                    id: advancedText
                    x: 20
                    anchors.top: advancedHeading.bottom
                    anchors.topMargin: 12
                    width: 460
                    wrapMode: Text.WordWrap
                    textFormat: Text.RichText
                    text: qsTr("L-<font face='%1'>Delay light effect to synchronize with wireless display.</font> <span style='color: rgba(255, 255, 255, 0.7)'>Setup the delay time to optimize the light sync when you use a wireless display, e.g. Miracast, Chromecast.</span>").arg(Fonts.fontBold.name)
                    color: "#ffffff"
                    font.family: Fonts.fontRegular.name
                    font.pixelSize: 12
                }
                ITEM_Switch {
                    id: delaySwitch
                    objectName: "delaySwitch"
                    x: 501
                    anchors.verticalCenter: advancedText.verticalCenter
                    checkedStart: settings.syncDelay > 0
                    onClicked: settings.syncDelay = 0
                }
                Rectangle {
                    id: delayBox
                    objectName: "delayBox"
                    visible: delaySwitch.checkedRead
                    x: 20
                    anchors.top: advancedText.bottom
                    anchors.topMargin: 20
                    width: 544
                    height: 108
                    radius: 6
                    color: Qt.rgba(0, 0, 0, 0.2)
                    Text {
                        objectName: "delayLabel"
                        x: 20
                        y: 16
                        text: qsTr("L-<font face='%2'>Delay </font> <span style='color: rgba(255, 255, 255, 0.7)'>%1 ms</span>")
                              .arg(Layout.delayMilliseconds(delaySlider.value)).arg(Fonts.fontBold.name)
                        textFormat: Text.RichText
                        color: "#ffffff"
                        font.family: Fonts.fontRegular.name
                        font.pixelSize: 12
                    }
                    DelaySlider {
                        id: delaySlider
                        objectName: "delaySlider"
                        x: 20
                        y: 50
                        width: 504
                        value: settings.syncDelay
                        onReleased: {
                            settings.syncDelay = value
                            value = Qt.binding(() => settings.syncDelay)
                        }
                    }
                    Text { x: 20; y: 78; text: "0"; color: "#ffffff"; opacity: 0.5; font.pixelSize: 11; font.family: Fonts.fontRegular.name }
                    Text { x: 524 - width; y: 78; text: "900"; color: "#ffffff"; opacity: 0.5; font.pixelSize: 11; font.family: Fonts.fontRegular.name }
                }
            }
        }
    }
    Rectangle {
        visible: flick.contentHeight > flick.height
        x: flick.x + flick.width - 7
        y: flick.y + flick.visibleArea.yPosition * flick.height
        width: 7
        height: flick.visibleArea.heightRatio * flick.height
        radius: 3.5
        color: "#ffffff"
        opacity: 0.1
    }

    // Whole steps from 0 to 54; dragging moves only the handle, releasing reports the value.
    component DelaySlider: Item {
        id: slider
        property int value: 0
        readonly property int to: 54
        readonly property bool pressed: area.pressed
        signal released()
        height: 24
        function stepAt(x) {
            const travel = width - 20
            return Math.max(0, Math.min(to, Math.round((x - 10) / travel * to)))
        }
        Rectangle {
            anchors.verticalCenter: parent.verticalCenter
            width: parent.width
            height: 12
            radius: 10
            color: Qt.rgba(0, 0, 0, 0.4)
            Rectangle {
                height: parent.height
                radius: 10
                width: knob.x + knob.width / 2
                color: Qt.rgba(1, 1, 1, 0.3)
            }
        }
        Rectangle {
            id: knob
            width: slider.pressed ? 24 : 20
            height: width
            radius: width / 2
            color: "#ffffff"
            anchors.verticalCenter: parent.verticalCenter
            x: Math.max(0, Math.min(slider.width - width, 10 + slider.value / slider.to * (slider.width - 20) - width / 2))
        }
        MouseArea {
            id: area
            anchors.fill: parent
            preventStealing: true
            onPressed: m => slider.value = slider.stepAt(m.x)
            onPositionChanged: m => { if (pressed) slider.value = slider.stepAt(m.x) }
            onReleased: slider.released()
        }
    }
}
