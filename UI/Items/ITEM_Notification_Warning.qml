import QtQuick

// The message manager's current warning; its links open like the error's.
ITEM_MessageNotice {
    message: usrmsg.warningMessage
    iconSource: "../Images/DailyUI/ICO_warning.png"
    textFormat: Text.AutoText
    onDismissed: usrmsg.warningMessage = ""
}
