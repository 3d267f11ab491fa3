#include "XTestPattern.h"

#include <xcb/xcb.h>

#include <cstdlib>

namespace corvane::test {

XTestPattern::XTestPattern(const std::string& displayName)
{
    mConnection = xcb_connect(displayName.c_str(), nullptr);
    if (xcb_connection_has_error(mConnection)) {
        return;
    }
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(mConnection)).data;
    const std::uint32_t window = xcb_generate_id(mConnection);
    const std::uint32_t values[] = {screen->black_pixel, 1};
    xcb_create_window(mConnection, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, screen->width_in_pixels,
                      screen->height_in_pixels, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual,
                      XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT, values);
    xcb_map_window(mConnection, window);
    gc_ = xcb_generate_id(mConnection);
    xcb_create_gc(mConnection, gc_, window, 0, nullptr);
    mWindow = window;
    paint({});
}

XTestPattern::~XTestPattern()
{
    xcb_disconnect(mConnection);
}

void XTestPattern::paint(const std::vector<Fill>& fills)
{
    // Above any window mapped since (a program's window under test).
    const std::uint32_t above = XCB_STACK_MODE_ABOVE;
    xcb_configure_window(mConnection, mWindow, XCB_CONFIG_WINDOW_STACK_MODE, &above);
    for (const auto& fill : fills) {
        xcb_change_gc(mConnection, gc_, XCB_GC_FOREGROUND, &fill.rgb);
        const xcb_rectangle_t rect{static_cast<std::int16_t>(fill.x), static_cast<std::int16_t>(fill.y),
                                   static_cast<std::uint16_t>(fill.width), static_cast<std::uint16_t>(fill.height)};
        xcb_poly_fill_rectangle(mConnection, mWindow, gc_, 1, &rect);
    }
    // A round trip: everything above has been processed when the answer comes.
    std::free(xcb_get_input_focus_reply(mConnection, xcb_get_input_focus(mConnection), nullptr));
}

}  // namespace corvane::test
