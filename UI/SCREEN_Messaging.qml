import QtQuick
import "Fonts"
import "Items"

// Settings screen: the consent to messages from the maker and the history of messages.
Item {
    id: root
    property string title: qsTr("L-Messaging")
    property string description: qsTr("L-Let us know what kind of messages you would like to receive from us and see a history of the messages we’ve sent you so far.")
    readonly property var weekMessages: typeof modelWeekMessage === "undefined" || !modelWeekMessage ? [] : modelWeekMessage
    readonly property var monthMessages: typeof modelMonthMessage === "undefined" || !modelMonthMessage ? [] : modelMonthMessage

    width: 704
    height: 720

    onVisibleChanged: if (visible) usrmsg.unreadMessages = false
    Component.onCompleted: if (visible) usrmsg.unreadMessages = false

    // Turning a consent on asks first; the answer writes the setting.
    property string askedFor: ""
    function askConsent(which) {
        if (!popup_info)
            return
        askedFor = which
        popup_info.desc = which === "products"
            ? qsTr("L-<span style='color: rgba(255, 255, 255, 0.7)'>By turning this on, you agree that we will sent you messages in the app about new </span> <font face='%1'>products and services.</font>").arg(Fonts.fontBold.zvname)
            : qsTr("L-<span style='color: rgba(255, 255, 255, 0.7)'>By turning this on, you agree that we will sent you messages in the app about </span> <font face='%1'>tips and recommendation.</font>").arg(Fonts.fontBold.zvname)
        popup_info.okText = qsTr("L-Yes, I agree")
        popup_info.cancelText = qsTr("L-Cancel")
        popup_info.warning = false
        consentAnswer.target = popup_info
        popup_info.state = "Open"
    }
    function writeConsent(which, value) {
        if (which === "products") {
            settings.productsAndServicesEnabled = value
            productsSwitch.setChecked(value)
        } else {
            settings.tipsAndRecommendationsEnabled = value
            tipsSwitch.setChecked(value)
        }
    }
    Connections {
        id: consentAnswer
        target: null
        // One answer, then disarmed; a handler that disarms itself can still be reached once
        // more by the same signal, so every handler first checks that it is armed.
        function onOk() {
            if (!consentAnswer.target)
                return
            consentAnswer.target = null
            root.writeConsent(root.askedFor, true)
        }
        function onCancel() {
            if (!consentAnswer.target)
                return
            consentAnswer.target = null
            root.writeConsent(root.askedFor, false)
        }
    }

    Rectangle {
        id: preferences
        x: 60
        y: 20
        width: 584
        height: 158
        radius: 8
        color: Qt.rgba(1, 1, 1, 0.08)
        Text {
            x: 20
            y: 22
            text: qsTr("L-Messaging Preferences")
            color: "#ffffff"
            opacity: 0.5
            font.family: Fonts.fontBold.zvname
            font.weight: Font.Bold
            font.pixelSize: 16
        }
        Column {
            x: 20
            y: 56
            spacing: 16
            ConsentRow {
                text: qsTr("L-<font face='%1'>Products & Services.</font> <span style='color: rgba(255, 255, 255, 0.7)'>Receive updates about new products and services so you can be the first to know when we release things.</span>").arg(Fonts.fontBold.zvname)
                ITEM_Switch {
                    id: productsSwitch
                    objectName: "productsSwitch"
                    anchors.right: parent.right
                    checkedStart: settings.productsAndServicesEnabled
                    onClicked: checkedRead ? root.askConsent("products") : root.writeConsent("products", false)
                }
            }
            ConsentRow {
                text: qsTr("L-<font face='%1'>Tips & Recommendation.</font> <span style='color: rgba(255, 255, 255, 0.7)'>Get interesting tips on how to get the most out of Corvane or your Qir system in general.</span>").arg(Fonts.fontBold.zvname)
                ITEM_Switch {
                    id: tipsSwitch
                    objectName: "tipsSwitch"
                    anchors.right: parent.right
                    checkedStart: settings.tipsAndRecommendationsEnabled
                    onClicked: checkedRead ? root.askConsent("tips") : root.writeConsent("tips", false)
                }
            }
        }
    }

    Flickable {
        id: history
        x: 60
        anchors.top: preferences.bottom
        anchors.topMargin: 20
        width: 605
        height: root.height - y - 145
        clip: true
        contentHeight: (root.weekMessages.length > 0 ? weekList.height + weekHeading.height + 12 : 0)
                       + (root.monthMessages.length > 0 ? monthList.height + monthHeading.height + 24 : 0)
        boundsBehavior: Flickable.StopAtBounds
        Column {
            width: 584
            spacing: 12
            HistoryHeading {
                id: weekHeading
                objectName: "weekHeading"
                visible: root.weekMessages.length > 0
                text: qsTr("L-This week")
                onClearAll: usrmsg.onClearAllWeekMessages()
            }
            MessageList { id: weekList; model: root.weekMessages; visible: root.weekMessages.length > 0 }
            HistoryHeading {
                id: monthHeading
                objectName: "monthHeading"
                visible: root.monthMessages.length > 0
                text: qsTr("L-This month")
                onClearAll: usrmsg.onClearAllMonthMessages()
            }
            MessageList { id: monthList; model: root.monthMessages; visible: root.monthMessages.length > 0 }
        }
    }
    Rectangle {
        visible: history.contentHeight > history.height
        x: history.x + history.width - 7
        y: history.y + history.visibleArea.yPosition * history.height
        width: 7
        height: history.visibleArea.heightRatio * history.height
        radius: 3
        color: "#3e3e3e"
    }

    component ConsentRow: Item {
        property alias text: label.text
        width: 544
        height: Math.max(label.height, 32)
        Text {
            id: label
            width: 471
            wrapMode: Text.WordWrap
            textFormat: Text.RichText
            color: "#ffffff"
            font.family: Fonts.fontRegular.zvname
            font.pixelSize: 12
        }
    }
    component HistoryHeading: Item {
        property alias text: label.text
        signal clearAll()
        width: 584
        height: visible ? 24 : 0
        Text {
            id: label
            anchors.verticalCenter: parent.verticalCenter
            color: "#ffffff"
            opacity: 0.5
            font.family: Fonts.fontBold.zvname
            font.weight: Font.Bold
            font.pixelSize: 16
        }
        ITEM_ButtonClose { anchors.right: parent.right; anchors.verticalCenter: parent.verticalCenter; onClicked: parent.clearAll() }
    }
    component MessageList: Column {
        property alias model: rows.model
        width: 584
        spacing: 12
        Repeater {
            id: rows
            ITEM_Message {
                required property var modelData
                msgId: modelData.msgId
                title: modelData.title
                description: modelData.description
                date: modelData.date
            }
        }
    }
}
