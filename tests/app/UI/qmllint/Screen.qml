import QtQuick

// A published list and the window's overlay (both declared) and the file's id inside a delegate
// are accepted; the name nobody declares is reported.
Item {
    id: page
    property int count: publishedRows.length
    property Item overlay: sharedOverlay
    property int missing: undeclaredName
    Repeater {
        model: 2
        delegate: Item { width: page.width }
    }
}
