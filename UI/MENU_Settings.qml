import QtQuick
import CorvaneType 1.0
import "Fonts"
import "Items"
import "Effects"

// The settings menu: close button and the entries of the settings sections.
Item {
    id: root
    signal closeMenu()
    readonly property bool areaInUse: {
        if (typeof modelEntertainmentArea === "undefined" || !modelEntertainmentArea)
            return false
        for (let i = 0; i < modelEntertainmentArea.length; ++i)
            if (modelEntertainmentArea[i].owner !== undefined && modelEntertainmentArea[i].owner !== "")
                return true
        return false
    }

    width: 300
    height: 720

    Rectangle { anchors.fill: parent; color: "#101010"; opacity: 0.54 }

    Rectangle {
        id: bar
        width: parent.width
        height: 103
        color: "#1b1b1b"
        z: 1
        ITEM_Button {
            id: closeButton
            x: 40
            anchors.bottom: parent.bottom
            anchors.bottomMargin: 20
            text: qsTr("L-Close Setting")
            textSize: 12
            horizontalPadding: Math.max(22, 122 - labelWidth)
            onClicked: root.closeMenu()
        }
    }
    Rectangle {
        anchors.top: bar.bottom
        width: parent.width
        height: 8
        gradient: Gradient {
            GradientStop { position: 0; color: "#60000000" }
            GradientStop { position: 1; color: "#00000000" }
        }
        z: 1
    }

    Flickable {
        id: list
        anchors.top: bar.bottom
        width: 291
        height: 617
        // At least the column's own height, so the last entry can be scrolled into view.
        contentHeight: Math.max(tarvo.developerMode ? 860 : 800, entries.y + entries.height + 24)
        clip: true
        boundsBehavior: Flickable.StopAtBounds

        Column {
            id: entries
            x: 40
            y: 24
            spacing: 4

            SectionHeading { text: qsTr("L-Qir system settings") }
            ITEM_ButtonSettings {
                settingsId: UIType.Bridges
                iconPath: "Images/DailyUI/ICO_bridge.png"
                primaryText: tarvo.selectedBridge ? tarvo.selectedBridge.name : ""
                secondaryText: tarvo.connected ? qsTr("L-Connected") : qsTr("L-Disconnected")
                secondaryTextColor: tarvo.connected ? "#7bcc00" : "#e63535"
            }
            ITEM_ButtonSettings {
                settingsId: UIType.EntertainmentAreas
                iconPath: "Images/Settings/ICO_entertainmentAreas.png"
                primaryText: qsTr("L-Entertainment areas")
                secondaryText: root.areaInUse ? qsTr("L-In use by someone else") : ""
                secondaryTextColor: "#ff9514"
            }

            SectionHeading { text: qsTr("L-Corvane app settings") }
            ITEM_ButtonSettings { settingsId: UIType.General; iconPath: "Images/Settings/ICO_generalPreferences.png"; primaryText: qsTr("L-General preferences") }
            ITEM_ButtonSettings { settingsId: UIType.DisplayPreferences; iconPath: "Images/Settings/ICO_displayPreferences.png"; primaryText: qsTr("L-Display preferences") }
            ITEM_ButtonSettings { settingsId: UIType.AudioPreferences; iconPath: "Images/Settings/ICO_audioPreferences.png"; primaryText: qsTr("L-Audio preferences") }
            ITEM_ButtonSettings { settingsId: UIType.KeyboardShortcuts; iconPath: "Images/Settings/ICO_keyboardShortcuts.png"; primaryText: qsTr("L-Keyboard shortcuts") }
            ITEM_ButtonSettings { settingsId: UIType.GamePreferences; iconPath: "Images/Settings/ICO_gamePreferences.png"; primaryText: qsTr("L-Game preferences") }

            SectionHeading { text: qsTr("L-Other") }
            ITEM_ButtonSettings {
                settingsId: UIType.CheckForUpdates
                iconPath: "Images/Settings/ICO_checkForUpdates.png"
                primaryText: qsTr("L-Check for updates")
                secondaryText: tarvo.appUpdateAvailable ? qsTr("L-Action required")
                                                        : (tarvo.updateCheckFailed ? qsTr("L-Update check failed") : qsTr("L-Everything looks good"))
                secondaryTextColor: tarvo.appUpdateAvailable ? "#ff9514" : (tarvo.updateCheckFailed ? "#FF7A7A" : "#7bcc00")
                warning: tarvo.appUpdateAvailable
            }
            ITEM_ButtonSettings {
                objectName: "messagingEntry"
                settingsId: UIType.Messaging
                iconPath: "Images/Settings/ICO_messaging.png"
                primaryText: qsTr("L-Messaging")
                secondaryText: usrmsg.unreadMessagesCount > 0 ? qsTr("L-%1 new messages").arg(usrmsg.unreadMessagesCount) : ""
                secondaryTextColor: "#ff9514"
                warning: usrmsg.unreadMessages
            }
            ITEM_ButtonSettings { settingsId: UIType.Feedback; iconPath: "Images/Settings/ICO_feedback.png"; primaryText: qsTr("L-Provide feedback") }
            ITEM_ButtonSettings { settingsId: UIType.About; iconPath: "Images/Settings/ICO_aboutThisApp.png"; primaryText: qsTr("L-About this app") }
            ITEM_ButtonSettings {
                visible: tarvo.developerMode
                settingsId: UIType.DeveloperOptions
                iconPath: "Images/Settings/ICO_devMode.png"
                primaryText: "Developer options"
            }
        }
    }
    Rectangle {
        visible: list.contentHeight > list.height
        x: list.width
        y: list.y + list.visibleArea.yPosition * list.height
        width: 7
        height: list.visibleArea.heightRatio * list.height
        radius: 3
        color: "#3e3e3e"
    }

    // As wide as the entries below it; a long heading wraps instead of running under the clip.
    component SectionHeading: Text {
        width: 220
        wrapMode: Text.WordWrap
        topPadding: 16
        bottomPadding: 8
        color: "#ffffff"
        opacity: 0.7
        font.family: Fonts.fontBold.zvname
        font.weight: Font.Bold
        font.pixelSize: 11
        font.capitalization: Font.AllUppercase
    }
}
