import QtQuick
import CorvaneType 1.0
import "../Fonts"
import "../Util/Util.js" as Util
import "../Util/Links.js" as Links
import "../Util/Feedback.js" as Limits

// The feedback form: stars, a comment of at most 1000 characters and 34 lines, and a thank-you
// page after submitting.
Item {
    id: root
    property bool isEmbeded: false
    property int userRating: 0
    property string userComment: ""
    signal closed()
    signal submited()
    signal canceled()
    signal dontAskAgain(bool aDont)

    function reset() {
        inputPage.visible = true
        userRating = 0
        comment.text = ""
        userComment = ""
    }

    width: 352
    height: isEmbeded ? 461 : 500

    Rectangle {
        anchors.fill: parent
        radius: 8
        color: root.isEmbeded ? Qt.rgba(1, 1, 1, 0.08) : "#101010"
    }

    Column {
        id: inputPage
        objectName: "inputPage"
        x: 20
        y: 20
        width: root.width - 40
        spacing: 12
        onVisibleChanged: if (!visible) root.userComment = comment.text

        Text {
            text: qsTr("L-Let us know what you think!")
            color: "#ffffff"
            font.family: Fonts.fontBold.zvname
            font.weight: Font.Bold
            font.pixelSize: 16
        }
        Text {
            width: parent.width
            wrapMode: Text.WordWrap
            color: "#ffffff"
            opacity: 0.7
            font.family: Fonts.fontRegular.zvname
            font.pixelSize: 12
            text: {
                if (root.isEmbeded)
                    return qsTr("L-How would you rate the overall Corvane experience?")
                const mode = tarvo.appMode === UIType.Games ? qsTr("L-game")
                           : tarvo.appMode === UIType.Video ? qsTr("L-video")
                           : tarvo.appMode === UIType.Audio ? qsTr("L-music") : ""
                return qsTr("L-How would you rate this Corvane %1 experience?").arg(mode)
            }
        }
        Row {
            spacing: 24
            Repeater {
                model: 5
                ITEM_RateStar {
                    required property int index
                    isSelectedWrite: index < root.userRating
                    onClicked: root.userRating = index + 1
                }
            }
        }
        Text {
            text: qsTr("L-Anything you would like us to know?")
            color: "#ffffff"
            font.family: Fonts.fontRegular.zvname
            font.pixelSize: 12
        }
        Rectangle {
            objectName: "commentBox"
            width: 312
            height: root.isEmbeded ? 110 : 100
            radius: 4
            color: Qt.rgba(1, 1, 1, 0.08)
            Flickable {
                id: commentFlick
                objectName: "commentFlick"
                anchors.fill: parent
                contentHeight: comment.height
                clip: true
                boundsBehavior: Flickable.StopAtBounds
                // The text area fills the whole box, padding included, so that a press anywhere in
                // the box gives it the focus and places the cursor.
                TextEdit {
                    id: comment
                    objectName: "comment"
                    width: commentFlick.width
                    height: Math.max(contentHeight + topPadding + bottomPadding, commentFlick.height)
                    padding: 10
                    wrapMode: TextEdit.WrapAtWordBoundaryOrAnywhere
                    color: "#ffffff"
                    selectByMouse: true
                    font.family: Fonts.fontRegular.zvname
                    font.pixelSize: 12
                    property bool limiting: false
                    onTextChanged: {
                        if (limiting)
                            return
                        limiting = true
                        const cut = Limits.limitLength(text, cursorPosition)
                        if (cut) {
                            text = cut.text
                            cursorPosition = cut.cursor
                        }
                        while (lineCount > Limits.maximumLines && text.length > 0) {
                            const shorter = Limits.removeBeforeCursor(text, cursorPosition > 0 ? cursorPosition : text.length)
                            text = shorter.text
                            cursorPosition = shorter.cursor
                        }
                        limiting = false
                    }
                    // The view follows the cursor as the user types past the box's last line.
                    onCursorRectangleChanged: {
                        const top = cursorRectangle.y - topPadding
                        const bottom = cursorRectangle.y + cursorRectangle.height + bottomPadding
                        if (top < commentFlick.contentY)
                            commentFlick.contentY = top
                        else if (bottom > commentFlick.contentY + commentFlick.height)
                            commentFlick.contentY = bottom - commentFlick.height
                    }
                    onActiveFocusChanged: if (!activeFocus) root.userComment = text
                }
            }
        }
        Text {
            objectName: "commentCounter"
            width: 312
            horizontalAlignment: Text.AlignRight
            text: Limits.maximumLength - comment.length
            color: "#ffffff"
            opacity: 0.5
            font.family: Fonts.fontRegular.zvname
            font.pixelSize: 11
        }
        Text {
            id: disclaimer
            width: parent.width
            wrapMode: Text.WordWrap
            textFormat: Text.RichText
            text: qsTr("L-Your feedback is anonymous, so we cannot answer it. For questions and support we are there for you on %1 and %2.")
                  .arg(Util.anchor(Links.socialFirst, "Facebook")).arg(Util.anchor(Links.socialSecond, "X"))
            color: "#ffffff"
            opacity: 0.7
            font.family: Fonts.fontRegular.zvname
            font.pixelSize: 12
            onLinkActivated: link => Util.openLink(tarvo, link)
            HoverHandler { cursorShape: disclaimer.hoveredLink !== "" ? Qt.PointingHandCursor : Qt.ArrowCursor }
        }
        Item {
            visible: !root.isEmbeded
            width: parent.width
            height: 32
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: qsTr("L-Don't ask again")
                color: "#ffffff"
                font.family: Fonts.fontRegular.zvname
                font.pixelSize: 12
            }
            ITEM_Switch {
                id: dontAsk
                anchors.right: parent.right
                alwaysKeepCheckedStartBinding: false
                onCheckedReadChanged: root.dontAskAgain(checkedRead)
            }
        }
        Row {
            spacing: 10
            ITEM_Button {
                objectName: "notNow"
                visible: !root.isEmbeded
                text: qsTr("L-Not now")
                textSize: 12
                onClicked: { root.closed(); root.canceled() }
            }
            ITEM_Button {
                objectName: "submit"
                text: qsTr("L-Submit")
                textSize: 12
                bgColor: "#7bcc00"
                textColor: "#ffffff"
                onClicked: {
                    inputPage.visible = false
                    root.submited()
                }
            }
        }
    }

    Column {
        objectName: "thanksPage"
        visible: !inputPage.visible
        anchors.centerIn: parent
        spacing: 16
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: qsTr("L-Thanks for your feedback!")
            color: "#ffffff"
            font.family: Fonts.fontBold.zvname
            font.weight: Font.Bold
            font.pixelSize: 16
        }
        Image {
            anchors.horizontalCenter: parent.horizontalCenter
            width: root.isEmbeded ? 312 : 246
            height: width
            source: "../Images/Settings/IMG_confirm.png"
        }
        ITEM_Button {
            anchors.horizontalCenter: parent.horizontalCenter
            visible: !root.isEmbeded
            text: qsTr("L-Close")
            textSize: 12
            onClicked: { root.closed(); root.reset() }
        }
    }
}
