#pragma once

#include <xcb/xcb.h>

namespace Util {

// xcb_connect for every X11 connection the program opens. libxcb reads the X authority file through
// libXau, which builds the file's name in a static buffer: two threads connecting at once (one grab
// thread per display, the window tracker, the keyboard hook) would race on it, so connections are
// opened one at a time. The result is xcb_connect's (check xcb_connection_has_error).
xcb_connection_t* ConnectToX11(const char* displayName, int* screenNumber);

}  // namespace Util
