#pragma once

#include "Source/Graphics/Geometry.h"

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

// The displays of the X server named by `displayName` (empty: $DISPLAY), as the capture road
// describes them; empty when the server cannot be reached.
std::vector<Util::Display> ListX11Displays(const std::string& displayName = {});

}  // namespace ScreenCapture
