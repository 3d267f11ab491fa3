import QtQuick

// The message manager's current error.
ITEM_MessageNotice {
    message: usrmsg.errorMessage
    iconSource: "../Images/DailyUI/ICO_error.png"
    textFormat: Text.RichText
    openLinks: true
    onDismissed: usrmsg.errorMessage = ""
}
