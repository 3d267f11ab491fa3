.pragma library

// The bridge page's button offers a new search when nothing was found and no address was typed.
function isRetry(bridgesFound, fieldText, searching) {
    return bridgesFound === 0 && fieldText === "" && !searching
}

// Whether the bridge page's button can be pressed. A new search needs no agreement; connecting
// (to a found bridge or to a typed address) does.
function connectEnabled(searching, connectingManually, bridgesFound, fieldText, fieldValid, agreed) {
    if (searching || connectingManually)
        return false
    if (bridgesFound > 0)
        return agreed
    if (bridgesFound === 0)
        return fieldText === "" || (fieldValid && agreed)
    return false
}

// What the button does: "connect" (bridges found), "retry" or "manual" (a typed address).
function connectAction(bridgesFound, fieldText) {
    if (bridgesFound > 0)
        return "connect"
    return fieldText === "" ? "retry" : "manual"
}
