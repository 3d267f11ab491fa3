#pragma once

#include <xcb/xcb.h>

#include <QApplication>
#include <QLabel>
#include <QStringList>
#include <QWidget>

#include <cstdlib>
#include <cstring>

namespace corvane::test {

// A stand-in for the desktop's notification area on the test display: it owns the system-tray
// selection of screen 0 and announces itself, as a panel's tray does.
class FakeTray {
public:
    FakeTray() {
        connection = xcb_connect(nullptr, nullptr);
        if (xcb_connection_has_error(connection)) {
            return;
        }
        xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
        window = xcb_generate_id(connection);
        xcb_create_window(connection, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, 0, nullptr);
        const xcb_atom_t selection = Atom("_NET_SYSTEM_TRAY_S0");
        xcb_set_selection_owner(connection, window, selection, XCB_CURRENT_TIME);
        xcb_client_message_event_t announcement;
        std::memset(&announcement, 0, sizeof(announcement));
        announcement.response_type = XCB_CLIENT_MESSAGE;
        announcement.format = 32;
        announcement.window = screen->root;
        announcement.type = Atom("MANAGER");
        announcement.data.data32[0] = XCB_CURRENT_TIME;
        announcement.data.data32[1] = selection;
        announcement.data.data32[2] = window;
        xcb_send_event(connection, 0, screen->root, XCB_EVENT_MASK_STRUCTURE_NOTIFY,
                       reinterpret_cast<const char*>(&announcement));
        xcb_flush(connection);
        owned = true;
    }
    ~FakeTray() { xcb_disconnect(connection); }

    bool owned = false;

private:
    xcb_atom_t Atom(const char* name) {
        auto* reply = xcb_intern_atom_reply(
            connection, xcb_intern_atom(connection, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
        const xcb_atom_t atom = reply != nullptr ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
        free(reply);
        return atom;
    }

    xcb_connection_t* connection = nullptr;
    xcb_window_t window = 0;
};

// The balloon a tray icon embedded in the tray shows a message in (Qt's own widget), null while
// none shows.
inline QWidget* ShownBalloon() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (std::strcmp(widget->metaObject()->className(), "QBalloonTip") == 0 && widget->isVisible()) {
            return widget;
        }
    }
    return nullptr;
}

inline QStringList BalloonTexts(QWidget* balloon) {
    QStringList texts;
    for (QLabel* label : balloon->findChildren<QLabel*>()) {
        texts << label->text();
    }
    return texts;
}

}  // namespace corvane::test
