import QtQuick
import QtTest
import "qrc:/UI"
import "qrc:/UI/Items"

// The settings menu, the bridge screen's delete question and the feedback form's limits.
Item {
    id: scene
    width: 1004
    height: 720

    ITEM_Popup { id: popup_info; width: 1004; height: 720; z: 10 }
    MENU_Settings { id: menu }
    SCREEN_QirBridge { id: bridges; x: 300; visible: false }
    ITEM_Feedback { id: form; x: 300; isEmbeded: false }
    SignalSpy { id: submitted; target: form; signalName: "submited" }
    SignalSpy { id: dontAsk; target: form; signalName: "dontAskAgain" }

    TestCase {
        name: "SettingsScreens"
        when: windowShown

        function init() {
            tarvo.calls = []
            tarvo.searching = false
            usrmsg.unreadMessagesCount = 0
            popup_info.state = "Closed"
            form.reset()
            submitted.clear()
            dontAsk.clear()
        }

        function test_messagingEntryCountsUnreadMessages() {
            const entry = findChild(menu, "messagingEntry")
            compare(entry.secondaryText, "")
            usrmsg.unreadMessagesCount = 3
            compare(entry.secondaryText, "L-%1 new messages".replace("%1", "3"))
        }

        function test_deleteAllWhenIdleForgetsAtOnce() {
            bridges.deleteAll()
            compare(tarvo.callCount("deleteAllBridges"), 1)
            compare(tarvo.calls[0].args, [false])
            compare(popup_info.state, "Closed")
        }

        function test_deleteAllWhileSearchingAsksForARestart() {
            tarvo.searching = true
            bridges.deleteAll()
            compare(tarvo.callCount("deleteAllBridges"), 0)
            compare(popup_info.state, "Open")
            popup_info.ok()
            compare(tarvo.calls.map(c => c.name), ["deleteAllBridges", "restart"])
            compare(tarvo.calls[0].args, [true])
            // The answer is heard once: a later question of someone else does nothing here.
            popup_info.ok()
            compare(tarvo.calls.map(c => c.name + ":" + c.args), ["deleteAllBridges:true", "restart:"])
        }

        function test_cancelledRestartQuestionDoesNothing() {
            tarvo.searching = true
            bridges.deleteAll()
            popup_info.cancel()
            popup_info.ok()
            compare(tarvo.calls.length, 0)
        }

        function test_commentKeepsTheFirstThousandCharacters() {
            const comment = findChild(form, "comment")
            comment.text = "x".repeat(1500)
            compare(comment.text.length, 1000)
            comment.text = "y".repeat(999) + "z"
            compare(comment.text.length, 1000)
        }

        function test_commentKeepsAtMost34Lines() {
            const comment = findChild(form, "comment")
            comment.text = Array.from({ length: 40 }, (v, i) => "line " + i).join("\n")
            verify(comment.lineCount <= 34)
            compare(comment.text.split("\n").length <= 34, true)
            verify(comment.text.startsWith("line 0\nline 1"))
        }

        function test_submitCarriesRatingAndComment() {
            const comment = findChild(form, "comment")
            comment.text = "Lovely"
            form.userRating = 4
            mouseClick(findChild(form, "submit"))
            compare(submitted.count, 1)
            compare(form.userComment, "Lovely")
            verify(!findChild(form, "inputPage").visible)
            form.reset()
            compare(form.userRating, 0)
            compare(comment.text, "")
            verify(findChild(form, "inputPage").visible)
        }

        // A press anywhere in the comment box (not only on the first line) lets the user type, in
        // the settings screen's form and in the popup's, and Submit carries what was typed.
        function test_aPressAnywhereInTheCommentBoxLetsTheUserType_data() {
            const places = [
                { name: "middle", x: 0.5, y: 0.5 },
                { name: "bottom left", x: 0.02, y: 0.96 },
                { name: "first line", x: 0.5, y: 0.12 }
            ]
            const rows = []
            for (const embedded of [true, false]) {
                for (const place of places)
                    rows.push({ tag: (embedded ? "embedded, " : "popup, ") + place.name, embedded: embedded, x: place.x, y: place.y })
            }
            return rows
        }
        function test_aPressAnywhereInTheCommentBoxLetsTheUserType(data) {
            form.isEmbeded = data.embedded
            const box = findChild(form, "commentBox")
            // The user comes from elsewhere: the text area does not have the focus yet.
            scene.forceActiveFocus()
            verify(!findChild(form, "comment").activeFocus)
            mouseClick(box, box.width * data.x, box.height * data.y)
            keyClick("h")
            keyClick("i")
            compare(findChild(form, "comment").text, "hi")
            compare(findChild(form, "commentCounter").text, "998")
            mouseClick(findChild(form, "submit"))
            compare(submitted.count, 1)
            compare(form.userComment, "hi")
            form.isEmbeded = false
        }

        // Typing past the box's last line scrolls the text: the cursor stays in view.
        function test_theBoxFollowsTheCursorDownTheLines() {
            const box = findChild(form, "commentBox")
            const comment = findChild(form, "comment")
            const flick = findChild(form, "commentFlick")
            mouseClick(box, box.width / 2, box.height / 2)
            verify(comment.activeFocus)
            for (let line = 0; line < 12; ++line) {
                keyClick("x")
                keyClick(Qt.Key_Return)
            }
            keyClick("z")
            compare(comment.lineCount, 13)
            verify(flick.contentY > 0)
            const cursor = comment.cursorRectangle
            verify(cursor.y >= flick.contentY && cursor.y + cursor.height <= flick.contentY + flick.height,
                   "cursor at " + cursor.y + " outside " + flick.contentY + " + " + flick.height)
        }

        function test_submitWithoutTouchingAnythingSendsRatingZero() {
            mouseClick(findChild(form, "submit"))
            compare(form.userRating, 0)
            compare(form.userComment, "")
        }
    }
}
