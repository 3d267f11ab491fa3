// corvane-test-window --title TEXT [--activate]
//
// Opens one top-level window titled TEXT on $DISPLAY that carries this process's id, lists it in
// the root window's client list and, with --activate, makes it the active window (there is no
// window manager on a test display to do either). Prints "window <id>" once the window is mapped,
// then keeps it until its standard input ends.
#include <xcb/xcb.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

xcb_atom_t Atom(xcb_connection_t* connection, const char* name) {
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
    xcb_atom_t atom = XCB_ATOM_NONE;
    if (reply != nullptr) {
        atom = reply->atom;
    }
    std::free(reply);
    return atom;
}

}  // namespace

int main(int argc, char** argv) {
    std::string title;
    bool titled = false;
    bool activate = false;
    for (int index = 1; index < argc; ++index) {
        const std::string argument = argv[index];
        if (argument == "--title" && index + 1 < argc) {
            title = argv[++index];
            titled = true;
        } else if (argument == "--activate") {
            activate = true;
        } else {
            titled = false;
            break;
        }
    }
    if (!titled) {
        std::fprintf(stderr, "usage: corvane-test-window --title TEXT [--activate]\n");
        return 2;
    }
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(connection) != 0) {
        std::fprintf(stderr, "cannot open the display\n");
        return 1;
    }
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    const xcb_window_t window = xcb_generate_id(connection);
    xcb_create_window(connection, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, 320, 200, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, 0, nullptr);
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, Atom(connection, "_NET_WM_NAME"),
                        Atom(connection, "UTF8_STRING"), 8, static_cast<uint32_t>(title.size()), title.data());
    const uint32_t pid = static_cast<uint32_t>(getpid());
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, Atom(connection, "_NET_WM_PID"), XCB_ATOM_CARDINAL,
                        32, 1, &pid);
    xcb_map_window(connection, window);
    xcb_change_property(connection, XCB_PROP_MODE_APPEND, screen->root, Atom(connection, "_NET_CLIENT_LIST"),
                        XCB_ATOM_WINDOW, 32, 1, &window);
    if (activate) {
        xcb_change_property(connection, XCB_PROP_MODE_REPLACE, screen->root, Atom(connection, "_NET_ACTIVE_WINDOW"),
                            XCB_ATOM_WINDOW, 32, 1, &window);
    }
    std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
    std::printf("window %u\n", window);
    std::fflush(stdout);

    char buffer[64];
    while (read(STDIN_FILENO, buffer, sizeof buffer) > 0) {
    }
    xcb_disconnect(connection);
    return 0;
}
