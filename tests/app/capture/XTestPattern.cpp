#include "XTestPattern.h"

#include <xcb/xcb.h>

#include <cstdlib>

namespace corvane::test {

XTestPattern::XTestPattern(const std::string& displayName)
{
    connection_ = xcb_connect(displayName.c_str(), nullptr);
    if (xcb_connection_has_error(connection_)) {
        return;
    }
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data;
    const std::uint32_t window = xcb_generate_id(connection_);
    const std::uint32_t values[] = {screen->black_pixel, 1};
    xcb_create_window(connection_, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, screen->width_in_pixels,
                      screen->height_in_pixels, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual,
                      XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT, values);
    xcb_map_window(connection_, window);
    gc_ = xcb_generate_id(connection_);
    xcb_create_gc(connection_, gc_, window, 0, nullptr);
    window_ = window;
    paint({});
}

XTestPattern::~XTestPattern()
{
    xcb_disconnect(connection_);
}

void XTestPattern::paint(const std::vector<Fill>& fills)
{
    // Above any window mapped since (a program's window under test).
    const std::uint32_t above = XCB_STACK_MODE_ABOVE;
    xcb_configure_window(connection_, window_, XCB_CONFIG_WINDOW_STACK_MODE, &above);
    for (const auto& fill : fills) {
        xcb_change_gc(connection_, gc_, XCB_GC_FOREGROUND, &fill.rgb);
        const xcb_rectangle_t rect{static_cast<std::int16_t>(fill.x), static_cast<std::int16_t>(fill.y),
                                   static_cast<std::uint16_t>(fill.width), static_cast<std::uint16_t>(fill.height)};
        xcb_poly_fill_rectangle(connection_, window_, gc_, 1, &rect);
    }
    // A round trip: everything above has been processed when the answer comes.
    std::free(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
}

}  // namespace corvane::test
