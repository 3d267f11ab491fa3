import QtQuick

// The message manager's current warning; its links are not followed.
ITEM_MessageNotice {
    message: usrmsg.warningMessage
    iconSource: "../Images/DailyUI/ICO_warning.png"
    textFormat: Text.AutoText
    openLinks: false
    onDismissed: usrmsg.warningMessage = ""
}
