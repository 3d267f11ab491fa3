import QtQuick
import QtTest
import "qrc:/UI/Util"
import "qrc:/UI/Util/Util.js" as Util

// The derived sync state, the busy-area lookup and the link and text guards of the screens.
TestCase {
    name: "SharedState"

    function init() {
        tarvo.streaming = false
        tarvo.connected = true
        tarvo.selectedArea.index = 0
        tarvo.selectedArea.owner = ""
        tarvo.selectedBridge.busy = false
    }

    function test_alreadySyncing_data() {
        return [
            { tag: "free area", streaming: false, connected: true, index: 0, owner: "", busy: false, expected: false },
            { tag: "owned area", streaming: false, connected: true, index: 0, owner: "Other", busy: false, expected: true },
            { tag: "busy bridge", streaming: false, connected: true, index: 0, owner: "", busy: true, expected: true },
            { tag: "this program streams", streaming: true, connected: true, index: 0, owner: "Other", busy: true, expected: false },
            { tag: "disconnected", streaming: false, connected: false, index: 0, owner: "Other", busy: true, expected: false },
            { tag: "no area", streaming: false, connected: true, index: -1, owner: "Other", busy: true, expected: false }
        ]
    }
    function test_alreadySyncing(data) {
        tarvo.streaming = data.streaming
        tarvo.connected = data.connected
        tarvo.selectedArea.index = data.index
        tarvo.selectedArea.owner = data.owner
        tarvo.selectedBridge.busy = data.busy
        compare(CorvaneState.alreadySyncing, data.expected)
    }

    function test_busyAreaIsTheFirstOwnedInListOrder() {
        const areas = [{ name: "A", owner: "" }, { name: "B", owner: "X" }, { name: "C", owner: "Y" }]
        compare(Util.getBusyEntertainmentArea(areas), { busy: true, name: "B", owner: "X" })
        compare(Util.getBusyEntertainmentArea([{ name: "A", owner: "" }]), { busy: false })
        compare(Util.getBusyEntertainmentArea(null), { busy: false })
    }

    function test_busyAreaReadsTheContextListByDefault() {
        modelEntertainmentArea[1].owner = "Other App"
        compare(Util.getBusyEntertainmentArea(), { busy: true, name: modelEntertainmentArea[1].name, owner: "Other App" })
        modelEntertainmentArea[1].owner = ""
        compare(Util.getBusyEntertainmentArea().busy, false)
    }

    function test_onlyWebAndMailLinksOpen_data() {
        return [
            { tag: "https", url: "https://example.org/help", opens: true },
            { tag: "mailto", url: "mailto:help@example.org", opens: true },
            { tag: "upper case scheme", url: "HTTPS://example.org", opens: true },
            { tag: "plain http", url: "http://example.org", opens: false },
            { tag: "file", url: "file:///etc/passwd", opens: false },
            { tag: "javascript", url: "javascript:alert(1)", opens: false },
            { tag: "custom scheme", url: "app://1.7", opens: false },
            { tag: "empty", url: "", opens: false }
        ]
    }
    function test_onlyWebAndMailLinksOpen(data) {
        const before = tarvo.callCount("onLinkActivated")
        compare(Util.openLink(tarvo, data.url), data.opens)
        compare(tarvo.callCount("onLinkActivated"), before + (data.opens ? 1 : 0))
    }

    function test_theProgramsOwnLicencesFileOpens() {
        const before = tarvo.callCount("onLinkActivated")
        verify(Util.openLink(tarvo, tarvo.licenses))
        verify(!Util.openLink(tarvo, "file:///etc/passwd"))
        compare(tarvo.callCount("onLinkActivated"), before + 1)
    }

    function test_linksOfRichTextTakeTheScreensColour_data() {
        return [
            { tag: "every link", html: "<a href='https://a.example'>A</a> and <A HREF='https://b.example'>B</A>",
              styled: "<a style='color: #ffffff' href='https://a.example'>A</a> and <a style='color: #ffffff' HREF='https://b.example'>B</A>" },
            { tag: "a link with its own style keeps it", html: "<a style='color: #101010' href='x'>X</a>",
              styled: "<a style='color: #101010' href='x'>X</a>" },
            { tag: "no link", html: "<b>abbey</b> <span>a</span>", styled: "<b>abbey</b> <span>a</span>" }
        ]
    }

    function test_linksOfRichTextTakeTheScreensColour(data) {
        compare(Util.styleLinks(data.html), data.styled)
        verify(Util.styleLinks("<a href='x'>X</a>", "#ff0000").indexOf("color: #ff0000") > 0)
    }

    function test_outsideNamesAreEscapedForRichText() {
        compare(Util.escapeHtml("<a href='file:///x'>Tom & Jerry</a>"),
                "&lt;a href=&#39;file:///x&#39;&gt;Tom &amp; Jerry&lt;/a&gt;")
    }
}
