import QtQuick
import "Items"

// Settings screen of the developer options (shown only in developer mode).
Item {
    property string title: "Developer options"
    property string description: ""
    width: 704
    height: 720
    ITEM_DebugPanel { objectName: "debugPanel"; x: 60; y: 18 }
}
