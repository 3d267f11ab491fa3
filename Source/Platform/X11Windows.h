#pragma once

#include "Source/Platform/Rect.h"

#include <xcb/xcb.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace Util {

// The application windows of the X display: the window manager's client list (EWMH), or the
// mapped top-level windows where no window manager runs.
class X11Windows {
public:
    struct Window {
        uint32_t id = 0;
        int64_t pid = 0;  // _NET_WM_PID, 0 when the window does not say
        std::string title;
    };

    // Connects to $DISPLAY.
    X11Windows();
    ~X11Windows();
    X11Windows(const X11Windows&) = delete;
    X11Windows& operator=(const X11Windows&) = delete;

    bool Connected() const { return mConnection != nullptr; }

    // Normal (not dock, desktop, menu, ...) windows in the display's order.
    std::vector<Window> ApplicationWindows();
    // The active window (_NET_ACTIVE_WINDOW, else the top-level window holding the input focus).
    std::optional<Window> ActiveWindow();
    bool Exists(uint32_t window);
    // Brings the window to the front with the input focus: through the window manager's
    // _NET_ACTIVE_WINDOW request where one offers it, else by raising and focusing it directly.
    void Activate(uint32_t window);
    std::optional<TRect<int32_t>> Bounds(uint32_t window);

private:
    uint32_t Atom(const char* name);
    std::vector<uint32_t> Cardinals(uint32_t window, uint32_t property, uint32_t type);
    std::string Text(uint32_t window, uint32_t property, uint32_t type);
    Window Describe(uint32_t window);
    bool IsNormal(uint32_t window);
    uint32_t TopLevelOf(uint32_t window);

    xcb_connection_t* mConnection = nullptr;
    uint32_t mRoot = 0;
};

}  // namespace Util
