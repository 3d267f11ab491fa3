#pragma once

namespace ScreenCapture {

// Result codes of the whole capture road; a plain integer on every interface.
enum CaptureError : int {
    None = 0,
    DisplayGone = 5,       // a captured display no longer exists: the application applies its display list again
    NoDisplays = 7,        // the display list given to the multi-display capturer is empty
    CaptureException = 8,  // a capture raised an exception (application core)
    Busy = 13,             // a capture of this display is already running
    NotPermitted = 14,     // the system refused screen capture
    CaptureFailed = 15,    // connection, configuration or grab failure (X connection lost)
    DisplayTimeout = 16,   // choosing the display did not complete in time
    StoppedByUser = 17,    // the user stopped the system capture stream
    SourceLost = 18,       // the captured monitor went away and did not come back in time
};

}  // namespace ScreenCapture
