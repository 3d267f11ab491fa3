import QtQuick

// The user message manager ("usrmsg"): the texts and flags the screens show, answers recorded.
QtObject {
    property string errorMessage: ""
    property string warningMessage: ""
    property string yesNoMessage: ""
    property bool unreadMessages: false
    property int unreadMessagesCount: 0
    property var answers: []
    property var cleared: []
    function onYesNoMessageAnswer(yes) { answers = answers.concat([yes]) }
    function onClearMessage(id) { cleared = cleared.concat([id]) }
    function onClearAllWeekMessages() { cleared = cleared.concat(["week"]) }
    function onClearAllMonthMessages() { cleared = cleared.concat(["month"]) }
}
