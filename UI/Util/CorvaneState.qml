pragma Singleton
import QtQuick

// Sync state derived from the application object, shared by the main menu and its buttons.
QtObject {
    // True when starting sync would take the selected area over from another application (or the
    // bridge has no free stream): not while this program streams, is disconnected or has no area.
    readonly property bool alreadySyncing: {
        if (!tarvo || tarvo.streaming || !tarvo.connected)
            return false
        if (!tarvo.selectedArea || tarvo.selectedArea.index === -1)
            return false
        if (typeof modelEntertainmentArea === "undefined" || modelEntertainmentArea === null)
            return false
        const bridgeBusy = tarvo.selectedBridge ? tarvo.selectedBridge.busy === true : false
        const owner = tarvo.selectedArea.owner
        return bridgeBusy || (owner !== undefined && owner !== null && owner !== "")
    }
}
