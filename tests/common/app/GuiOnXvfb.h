#pragma once

#include "tests/common/display/XvfbDisplay.h"

#include <QApplication>

#include <cstdlib>
#include <memory>

namespace corvane::test {

// The Xvfb behind GuiOnXvfb (null before it).
inline XvfbDisplay*& GuiServer()
{
    static XvfbDisplay* server = nullptr;
    return server;
}

// The process's Qt application on a private Xvfb of the given size (xcb platform, Mesa's software
// OpenGL), made by the first caller and kept for the life of the process. Null when another kind
// of application exists already or the server did not start. Its callers run in a process of
// their own (TestQt::RanInAChildProcess): the rest of a run uses the offscreen platform.
inline QApplication* GuiOnXvfb(XvfbDisplay::Options options = {2560, 1440, 24, {}})
{
    XvfbDisplay*& server = GuiServer();
    static QApplication* application = nullptr;
    if (application) {
        return application;
    }
    if (QCoreApplication::instance()) {
        return nullptr;
    }
    server = new XvfbDisplay();
    if (!server->start(options)) {
        return nullptr;
    }
    setenv("DISPLAY", server->name().c_str(), 1);
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
    static int argc = 1;
    static char name[] = "app_tests";
    static char* argv[] = {name, nullptr};
    application = new QApplication(argc, argv);
    // The server (a child process) goes with the test. The application is left to the process's
    // end: destroying it from an exit handler runs after Qt has begun tearing down its own
    // thread-local state and crashes.
    std::atexit([] {
        delete GuiServer();
        GuiServer() = nullptr;
    });
    return application;
}

}  // namespace corvane::test
