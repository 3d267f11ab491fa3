#include "Source/ScreenCapture/X11Monitors.h"

#include <xcb/randr.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>

namespace ScreenCapture {
namespace {

struct FreeDeleter {
    void operator()(void* p) const { std::free(p); }
};
template <typename T>
using Reply = std::unique_ptr<T, FreeDeleter>;

xcb_screen_t* FirstScreen(xcb_connection_t* connection) {
    return xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
}

}  // namespace

std::vector<X11Monitor> ListX11Monitors(xcb_connection_t* connection, bool withNames) {
    std::vector<X11Monitor> monitors;
    ListX11Monitors(connection, withNames, monitors);
    return monitors;
}

void ListX11Monitors(xcb_connection_t* connection, bool withNames, std::vector<X11Monitor>& monitors) {
    monitors.clear();
    if (!connection || xcb_connection_has_error(connection)) {
        return;
    }
    xcb_screen_t* screen = FirstScreen(connection);
    Reply<xcb_randr_get_monitors_reply_t> reply(
        xcb_randr_get_monitors_reply(connection, xcb_randr_get_monitors(connection, screen->root, 1), nullptr));
    if (reply) {
        for (auto it = xcb_randr_get_monitors_monitors_iterator(reply.get()); it.rem;
             xcb_randr_monitor_info_next(&it)) {
            monitors.emplace_back();
            monitors.back().id = it.data->name;
            monitors.back().bounds = {it.data->x, it.data->y, it.data->x + it.data->width,
                                      it.data->y + it.data->height};
        }
    }
    if (monitors.empty()) {
        if (!xcb_connection_has_error(connection)) {
            monitors.push_back({0, "screen", X11ScreenRect(connection)});
        }
        return;
    }
    if (withNames) {
        for (auto& monitor : monitors) {
            Reply<xcb_get_atom_name_reply_t> name(
                xcb_get_atom_name_reply(connection, xcb_get_atom_name(connection, monitor.id), nullptr));
            if (name) {
                monitor.name.assign(xcb_get_atom_name_name(name.get()), xcb_get_atom_name_name_length(name.get()));
            }
        }
    }
}

Util::TRect<int> X11ScreenRect(xcb_connection_t* connection) {
    if (!connection || xcb_connection_has_error(connection)) {
        return {};
    }
    Reply<xcb_get_geometry_reply_t> geometry(
        xcb_get_geometry_reply(connection, xcb_get_geometry(connection, FirstScreen(connection)->root), nullptr));
    return geometry ? Util::TRect<int>{0, 0, geometry->width, geometry->height} : Util::TRect<int>{};
}

}  // namespace ScreenCapture
