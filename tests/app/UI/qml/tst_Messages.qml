import QtQuick
import QtTest
import "qrc:/UI"
import "qrc:/UI/Items"
import "qrc:/UI/Util/Util.js" as Util

// The what's-new jumps, the consent question of the Messaging screen and the shared popup.
Item {
    id: scene
    width: 1004
    height: 720

    ITEM_Popup { id: popup_info; width: 1004; height: 720; z: 10 }
    SCREEN_Messaging { id: messaging }
    ITEM_WhatsNewPopup { id: whatsNew; x: 700 }
    Component { id: notification; ITEM_Notification { transitionTime: 200 } }
    ITEM_Notification_Warning { id: warningNotice; x: 300; y: 560 }

    TestCase {
        name: "Messages"
        when: windowShown

        function init() {
            popup_info.state = "Closed"
            settings.productsAndServicesEnabled = false
            settings.tipsAndRecommendationsEnabled = false
            tarvo.openSettings = false
            tarvo.settingsScreen = 0
            tarvo.appMode = 3
            tarvo.calls = []
        }

        function test_appLinks_data() {
            return [
                { tag: "settings section", url: "app://1.7", expected: { settings: true, value: 7 } },
                { tag: "app mode", url: "app://0.2", expected: { settings: false, value: 2 } },
                { tag: "no point", url: "app://x", expected: null },
                { tag: "not numbers", url: "app://a.b", expected: null },
                { tag: "three parts", url: "app://1.2.3", expected: null }
            ]
        }
        function test_appLinks(data) {
            compare(Util.parseAppLink(data.url), data.expected)
        }

        function test_whatsNewJumps() {
            whatsNew.state = "Opened"
            verify(whatsNew.handleLink("app://1.7"))
            verify(tarvo.openSettings)
            compare(tarvo.settingsScreen, 7)
            compare(whatsNew.state, "Closed")

            whatsNew.state = "Opened"
            verify(whatsNew.handleLink("app://0.2"))
            verify(!tarvo.openSettings)
            compare(tarvo.appMode, 2)

            whatsNew.state = "Opened"
            verify(!whatsNew.handleLink("app://a.b"))
            compare(whatsNew.state, "Opened")
            compare(tarvo.appMode, 2)
            whatsNew.state = "Closed"
        }

        function test_whatsNewWebLinkGoesThroughTheGuard() {
            whatsNew.state = "Opened"
            verify(whatsNew.handleLink("https://example.org/new"))
            compare(tarvo.callCount("onLinkActivated"), 1)
            whatsNew.state = "Opened"
            verify(whatsNew.handleLink("file:///etc/passwd"))
            compare(tarvo.callCount("onLinkActivated"), 1)
        }

        // The text of a shown item whose rich text holds the words.
        function textWith(item, words) {
            if (item.hoveredLink !== undefined && String(item.text).indexOf(words) >= 0)
                return item
            for (let i = 0; i < item.children.length; ++i) {
                const found = textWith(item.children[i], words)
                if (found)
                    return found
            }
            return null
        }

        function test_warningSupportLinkOpensTheSupportPage() {
            // The registry's texts name the support page by a placeholder that no argument fills.
            usrmsg.warningMessage = "Dravlen Corvane is trying to capture an application with potentially protected "
                + "content. Be advised that it might not work. <a href='%1'>Get support</a>"
            const text = textWith(warningNotice, "Get support")
            verify(text)
            tryVerify(() => text.visible && text.width > 0)
            let at = null
            for (let y = 2; y < text.height && !at; y += 3)
                for (let x = 1; x < text.width && !at; x += 3)
                    if (text.linkAt(x, y) === "%1")
                        at = Qt.point(x, y)
            verify(at, "the link is laid out")
            wait(300)
            mouseClick(text, at.x, at.y)
            compare(tarvo.callCount("onLinkActivated"), 1)
            compare(tarvo.calls[tarvo.calls.length - 1].args[0], "https://www.dravlen.example/support/entertainment")
            usrmsg.warningMessage = ""
        }

        function test_consentCancelledLeavesTheSettingOff() {
            const toggle = findChild(messaging, "productsSwitch")
            mouseClick(toggle)
            compare(popup_info.state, "Open")
            verify(!settings.productsAndServicesEnabled)
            mouseClick(findChild(popup_info, "cancelButton"))
            verify(!settings.productsAndServicesEnabled)
            verify(!toggle.checkedRead)
        }

        function test_consentAcceptedTurnsTheSettingOn() {
            mouseClick(findChild(messaging, "tipsSwitch"))
            mouseClick(findChild(popup_info, "okButton"))
            verify(settings.tipsAndRecommendationsEnabled)
            // Turning it off asks nothing.
            mouseClick(findChild(messaging, "tipsSwitch"))
            compare(popup_info.state, "Closed")
            verify(!settings.tipsAndRecommendationsEnabled)
        }

        function test_popupWithoutCancelShowsOneButton() {
            popup_info.cancelText = ""
            popup_info.state = "Open"
            verify(!findChild(popup_info, "cancelButton").visible)
            verify(findChild(popup_info, "okButton").visible)
            popup_info.cancelText = "Cancel"
            popup_info.state = "Closed"
        }

        function test_historyHeadingsFollowTheLists() {
            verify(findChild(messaging, "weekHeading").visible)
            verify(findChild(messaging, "monthHeading").visible)
        }

        function test_triggerHidesAndShowsTheNoticeAgain() {
            const notice = createTemporaryObject(notification, scene, { enabled: true, title: "A", description: "B" })
            const panel = findChild(notice, "noticePanel")
            tryCompare(panel, "state", "In")
            notice.title = "Changed"
            notice.trigger = true
            tryCompare(panel, "state", "Out")
            tryCompare(notice, "trigger", false)
            tryCompare(panel, "state", "In")
            compare(notice.shownTitle, "Changed")
        }
    }
}
