.pragma library

// The bridge page's button offers a new search when nothing was found and no address was typed,
// and after the push-link wait ran out.
function isRetry(bridgesFound, fieldText, searching, timedOut) {
    return !searching && (timedOut || (bridgesFound === 0 && fieldText === ""))
}

// Whether the bridge page's button can be pressed. A new search needs no agreement; connecting
// (to a found bridge or to a typed address) does.
function connectEnabled(searching, connectingManually, bridgesFound, fieldText, fieldValid, agreed, timedOut) {
    if (searching || connectingManually)
        return false
    if (timedOut)
        return true
    if (bridgesFound > 0)
        return agreed
    if (bridgesFound === 0)
        return fieldText === "" || (fieldValid && agreed)
    return false
}

// What the button does: "connect" (bridges found), "retry" or "manual" (a typed address).
function connectAction(bridgesFound, fieldText, timedOut) {
    if (timedOut)
        return "retry"
    if (bridgesFound > 0)
        return "connect"
    return fieldText === "" ? "retry" : "manual"
}
