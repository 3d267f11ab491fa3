#include "Source/Platform/X11Windows.h"

#include "Source/Platform/X11Connection.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace Util {
namespace {

struct FreeReply {
    void operator()(void* reply) const { std::free(reply); }
};
template <typename Reply>
using ReplyPtr = std::unique_ptr<Reply, FreeReply>;

constexpr uint32_t kLongLength = 1u << 20;

}  // namespace

X11Windows::X11Windows() {
    int screenNumber = 0;
    xcb_connection_t* connection = ConnectToX11(nullptr, &screenNumber);
    if (xcb_connection_has_error(connection)) {
        xcb_disconnect(connection);
        return;
    }
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
    for (int i = 0; i < screenNumber && screens.rem > 0; ++i) {
        xcb_screen_next(&screens);
    }
    if (screens.rem == 0) {
        xcb_disconnect(connection);
        return;
    }
    mConnection = connection;
    mRoot = screens.data->root;
}

X11Windows::~X11Windows() {
    if (mConnection != nullptr) {
        xcb_disconnect(mConnection);
    }
}

uint32_t X11Windows::Atom(const char* name) {
    ReplyPtr<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(
        mConnection, xcb_intern_atom(mConnection, 1, static_cast<uint16_t>(std::strlen(name)), name), nullptr));
    return reply ? reply->atom : static_cast<uint32_t>(XCB_ATOM_NONE);
}

void X11Windows::Activate(uint32_t window) {
    if (mConnection == nullptr || window == 0) {
        return;
    }
    const uint32_t activeWindow = Atom("_NET_ACTIVE_WINDOW");
    const std::vector<uint32_t> supported = Cardinals(mRoot, Atom("_NET_SUPPORTED"), XCB_ATOM_ATOM);
    if (activeWindow != XCB_ATOM_NONE &&
        std::find(supported.begin(), supported.end(), activeWindow) != supported.end()) {
        // Source 2: the request comes on the user's behalf from outside the window (a second start).
        xcb_client_message_event_t request{};
        request.response_type = XCB_CLIENT_MESSAGE;
        request.format = 32;
        request.window = window;
        request.type = activeWindow;
        request.data.data32[0] = 2;
        request.data.data32[1] = XCB_CURRENT_TIME;
        xcb_send_event(mConnection, 0, mRoot, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                       reinterpret_cast<const char*>(&request));
    } else {
        const uint32_t above = XCB_STACK_MODE_ABOVE;
        xcb_configure_window(mConnection, window, XCB_CONFIG_WINDOW_STACK_MODE, &above);
        xcb_set_input_focus(mConnection, XCB_INPUT_FOCUS_PARENT, window, XCB_CURRENT_TIME);
    }
    xcb_flush(mConnection);
}

std::vector<uint32_t> X11Windows::Cardinals(uint32_t window, uint32_t property, uint32_t type) {
    std::vector<uint32_t> values;
    if (property == XCB_ATOM_NONE) {
        return values;
    }
    ReplyPtr<xcb_get_property_reply_t> reply(xcb_get_property_reply(
        mConnection, xcb_get_property(mConnection, 0, window, property, type, 0, kLongLength), nullptr));
    if (!reply || reply->format != 32 || reply->type != type) {
        return values;
    }
    const auto* data = static_cast<const uint32_t*>(xcb_get_property_value(reply.get()));
    values.assign(data, data + xcb_get_property_value_length(reply.get()) / 4);
    return values;
}

std::string X11Windows::Text(uint32_t window, uint32_t property, uint32_t type) {
    if (property == XCB_ATOM_NONE || type == XCB_ATOM_NONE) {
        return {};
    }
    ReplyPtr<xcb_get_property_reply_t> reply(xcb_get_property_reply(
        mConnection, xcb_get_property(mConnection, 0, window, property, type, 0, kLongLength), nullptr));
    if (!reply || reply->format != 8 || reply->type != type) {
        return {};
    }
    const auto* data = static_cast<const char*>(xcb_get_property_value(reply.get()));
    return std::string(data, static_cast<std::size_t>(xcb_get_property_value_length(reply.get())));
}

X11Windows::Window X11Windows::Describe(uint32_t window) {
    Window described;
    described.id = window;
    const auto pid = Cardinals(window, Atom("_NET_WM_PID"), XCB_ATOM_CARDINAL);
    described.pid = pid.empty() ? 0 : pid.front();
    described.title = Text(window, Atom("_NET_WM_NAME"), Atom("UTF8_STRING"));
    if (described.title.empty()) {
        // WM_NAME in Latin-1: widen each byte to UTF-8.
        for (unsigned char c : Text(window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING)) {
            if (c < 0x80) {
                described.title += static_cast<char>(c);
            } else {
                described.title += static_cast<char>(0xC0 | (c >> 6));
                described.title += static_cast<char>(0x80 | (c & 0x3F));
            }
        }
    }
    return described;
}

bool X11Windows::IsNormal(uint32_t window) {
    const auto types = Cardinals(window, Atom("_NET_WM_WINDOW_TYPE"), XCB_ATOM_ATOM);
    if (types.empty()) {
        return true;
    }
    const uint32_t normal = Atom("_NET_WM_WINDOW_TYPE_NORMAL");
    const uint32_t dialog = Atom("_NET_WM_WINDOW_TYPE_DIALOG");
    return types.front() == normal || types.front() == dialog;
}

std::vector<X11Windows::Window> X11Windows::ApplicationWindows() {
    std::vector<Window> windows;
    if (mConnection == nullptr) {
        return windows;
    }
    std::vector<uint32_t> ids = Cardinals(mRoot, Atom("_NET_CLIENT_LIST"), XCB_ATOM_WINDOW);
    if (ids.empty()) {
        // No window manager: the mapped top-level windows that are not override-redirect.
        ReplyPtr<xcb_query_tree_reply_t> tree(
            xcb_query_tree_reply(mConnection, xcb_query_tree(mConnection, mRoot), nullptr));
        if (!tree) {
            return windows;
        }
        const xcb_window_t* children = xcb_query_tree_children(tree.get());
        for (int i = 0; i < xcb_query_tree_children_length(tree.get()); ++i) {
            ReplyPtr<xcb_get_window_attributes_reply_t> attributes(xcb_get_window_attributes_reply(
                mConnection, xcb_get_window_attributes(mConnection, children[i]), nullptr));
            if (attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE && !attributes->override_redirect) {
                ids.push_back(children[i]);
            }
        }
    }
    for (uint32_t id : ids) {
        if (IsNormal(id)) {
            windows.push_back(Describe(id));
        }
    }
    return windows;
}

uint32_t X11Windows::TopLevelOf(uint32_t window) {
    while (window != XCB_WINDOW_NONE && window != mRoot) {
        ReplyPtr<xcb_query_tree_reply_t> tree(
            xcb_query_tree_reply(mConnection, xcb_query_tree(mConnection, window), nullptr));
        if (!tree) {
            return XCB_WINDOW_NONE;
        }
        if (tree->parent == mRoot) {
            return window;
        }
        window = tree->parent;
    }
    return XCB_WINDOW_NONE;
}

std::optional<X11Windows::Window> X11Windows::ActiveWindow() {
    if (mConnection == nullptr) {
        return std::nullopt;
    }
    const auto active = Cardinals(mRoot, Atom("_NET_ACTIVE_WINDOW"), XCB_ATOM_WINDOW);
    uint32_t window = active.empty() ? static_cast<uint32_t>(XCB_WINDOW_NONE) : active.front();
    if (window == XCB_WINDOW_NONE) {
        ReplyPtr<xcb_get_input_focus_reply_t> focus(
            xcb_get_input_focus_reply(mConnection, xcb_get_input_focus(mConnection), nullptr));
        if (focus && focus->focus != XCB_INPUT_FOCUS_POINTER_ROOT && focus->focus != XCB_WINDOW_NONE) {
            window = TopLevelOf(focus->focus);
        }
    }
    if (window == XCB_WINDOW_NONE || !Exists(window)) {
        return std::nullopt;
    }
    return Describe(window);
}

bool X11Windows::Exists(uint32_t window) {
    if (mConnection == nullptr || window == XCB_WINDOW_NONE) {
        return false;
    }
    ReplyPtr<xcb_get_window_attributes_reply_t> attributes(
        xcb_get_window_attributes_reply(mConnection, xcb_get_window_attributes(mConnection, window), nullptr));
    return attributes != nullptr;
}

std::optional<TRect<int32_t>> X11Windows::Bounds(uint32_t window) {
    if (mConnection == nullptr) {
        return std::nullopt;
    }
    ReplyPtr<xcb_get_geometry_reply_t> geometry(
        xcb_get_geometry_reply(mConnection, xcb_get_geometry(mConnection, window), nullptr));
    if (!geometry) {
        return std::nullopt;
    }
    ReplyPtr<xcb_translate_coordinates_reply_t> origin(xcb_translate_coordinates_reply(
        mConnection, xcb_translate_coordinates(mConnection, window, mRoot, 0, 0), nullptr));
    if (!origin) {
        return std::nullopt;
    }
    return TRect<int32_t>{origin->dst_x, origin->dst_y, origin->dst_x + geometry->width,
                          origin->dst_y + geometry->height};
}

}  // namespace Util
