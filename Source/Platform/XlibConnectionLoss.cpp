#include "Source/Platform/XlibConnectionLoss.h"

#include <atomic>
#include <cstdlib>

#include <X11/Xlib.h>
// Last: it defines min and max as macros.
#include <X11/Xlibint.h>

namespace Util {

namespace {

std::atomic<bool (*)()> gConnectionLost{nullptr};

// Xlib calls the exit handler right after this one; the default handlers would end the process here.
int OnIoError(Display*) {
    return 0;
}

void OnIoErrorExit(Display* display, void*) {
    // Before this call Xlib took the display's user lock for good (it expects the process to end
    // here) and let go of its internal lock. Give the user lock back first, or every other thread's
    // next call on the display waits for ever: the renderer's while the GUI thread ends the session
    // and waits for it, or the GUI thread's destroying its windows after the renderer met the loss.
    XUnlockDisplay(display);
    const auto connectionLost = gConnectionLost.load();
    if (connectionLost == nullptr || connectionLost()) {
        std::exit(1);
    }
    // The failed call lets go of the internal lock once more on its way out.
    LockDisplay(display);
}

}  // namespace

void TakeOverXlibConnectionLoss(void* display, bool (*connectionLost)()) {
    gConnectionLost = connectionLost;
    // The error handler is the process's; the exit handler is the display's, so another Xlib
    // display still ends the process the default way.
    XSetIOErrorHandler(OnIoError);
    XSetIOErrorExitHandler(static_cast<Display*>(display), OnIoErrorExit, nullptr);
}

}  // namespace Util
