.pragma library

// The feedback text area's limits: at most 1000 characters (a longer text is cut back to its
// start) and at most 34 wrapped lines (the character before the cursor is taken out).
const maximumLength = 1000
const maximumLines = 34

function limitLength(text, cursor) {
    if (text.length <= maximumLength)
        return null
    return { text: text.substring(0, maximumLength), cursor: Math.min(cursor, maximumLength) }
}

function removeBeforeCursor(text, cursor) {
    if (cursor <= 0)
        return { text: text, cursor: 0 }
    return { text: text.substring(0, cursor - 1) + text.substring(cursor), cursor: cursor - 1 }
}
