#pragma once

#include <functional>
#include <memory>

class QSocketNotifier;

namespace Util {

// SIGINT and SIGTERM end the program the ordinary way: the signal only wakes the GUI thread's
// event loop, which then calls onQuit (the application's quit), so settings are saved and the
// shut-down runs as after a quit from the menu. They are not crashes.
class QuitSignalHandler {
public:
    // Installs the handler for both signals; onQuit runs on the calling thread's event loop.
    // Replaces an earlier handler.
    static void Install(std::function<void()> onQuit);
    // Restores the default action of both signals.
    static void Uninstall();
};

}  // namespace Util
