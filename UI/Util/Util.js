.import "Links.js" as Links
// Imported as "Util" by the screens. Not a shared library: it reads the context list
// modelEntertainmentArea of the importing screen.

// The first entertainment area that another application streams to, in list order:
// {busy: true, name, owner}; {busy: false} when the list is null or no area is owned. The list
// defaults to the context list modelEntertainmentArea.
function getBusyEntertainmentArea(areas) {
    let list = areas
    if (list === undefined)
        list = (typeof modelEntertainmentArea === "undefined") ? null : modelEntertainmentArea
    if (list === undefined)
        list = null
    if (list === null)
        return { busy: false }
    for (let i = 0; i < list.length; ++i) {
        const area = list[i]
        if (area && area.owner !== undefined && area.owner !== null && area.owner !== "")
            return { busy: true, name: area.name, owner: area.owner }
    }
    return { busy: false }
}

// Only web and mail addresses leave the program through the desktop's URL handler.
function isOpenableLink(url) {
    const text = String(url === undefined || url === null ? "" : url).trim().toLowerCase()
    return text.startsWith("https:") || text.startsWith("mailto:")
}

// Hands a link of a rich text to the application object when it may be opened: web and mail
// addresses, and the program's own licences file (a local address the program gives itself).
function openLink(app, url) {
    const ownLicences = app && app.licenses !== undefined && app.licenses !== "" && String(url) === String(app.licenses)
    if (!ownLicences && !isOpenableLink(url))
        return false
    app.onLinkActivated(String(url).trim())
    return true
}

// Opens a link of a message of the message registry: their "Get support" links name the maker's
// support page by the placeholder "%1", which no argument fills.
function openMessageLink(app, url) {
    return openLink(app, String(url) === "%1" ? Links.entertainmentSupport : url)
}

// Escapes a text from outside (area, light or application names) before it goes into rich text.
function escapeHtml(text) {
    return String(text === undefined || text === null ? "" : text)
        .replace(/&/g, "&amp;").replace(/</g, "&lt;").replace(/>/g, "&gt;")
        .replace(/"/g, "&quot;").replace(/'/g, "&#39;")
}

// Fills %1 of a translated text when the translation has it (some source texts do not).
function fillIn(text, value) {
    return String(text).indexOf("%1") >= 0 ? String(text).arg(value) : String(text)
}

// Gives every link of a rich text that has no style of its own the screens' link colour (rich text
// ignores Text.linkColor, and the default blue cannot be read on the dark screens). For texts that
// hold their links already, such as catalogue texts and messages from outside.
function styleLinks(html, colour) {
    return String(html).replace(/<a (?![^>]*style=)/gi, "<a style='color: " + (colour || "#ffffff") + "' ")
}

// A link for rich text in the screens' own colour (rich text ignores Text.linkColor).
function anchor(url, label, colour) {
    return "<a href='" + url + "' style='color: " + (colour || "#ffffff") + "; text-decoration: none'>" + label + "</a>"
}

// An in-app jump of the what's-new text: "app://<a>.<b>" with two decimal numbers. With a = 0 it
// selects app mode b, otherwise settings section b: {settings, value}; null when malformed.
function parseAppLink(url) {
    const match = /^app:\/\/(\d+)\.(\d+)$/.exec(String(url))
    if (!match)
        return null
    return { settings: Number(match[1]) !== 0, value: Number(match[2]) }
}
