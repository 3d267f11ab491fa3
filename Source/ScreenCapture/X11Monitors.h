#pragma once

#include "Source/Platform/Display.h"
#include "Source/Platform/Rect.h"

#include <cstdint>
#include <string>
#include <vector>

struct xcb_connection_t;

namespace ScreenCapture {

// One RandR monitor of the X screen: its name atom (the display number the capture road uses),
// its name and its rectangle in root-window pixels.
struct X11Monitor {
    std::uint32_t id = 0;
    std::string name;
    Util::TRect<int> bounds;
};

// The monitors of the connection's first screen (RandR 1.5); the whole root window as one
// monitor named "screen" when RandR lists none. Empty when the connection has failed.
std::vector<X11Monitor> ListX11Monitors(xcb_connection_t* connection, bool withNames);
// The same into a list the caller keeps, so that a periodic check reuses its storage.
void ListX11Monitors(xcb_connection_t* connection, bool withNames, std::vector<X11Monitor>& monitors);
// The root window of the connection's first screen as it is now (the connection's setup keeps the
// size it had when the connection was made); empty when the server does not answer.
Util::TRect<int> X11ScreenRect(xcb_connection_t* connection);

}  // namespace ScreenCapture
