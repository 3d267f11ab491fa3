#pragma once

#include <functional>
#include <memory>

class QSocketNotifier;

namespace Util {

// SIGINT, SIGTERM and SIGHUP end the program the ordinary way: the signal only wakes the GUI
// thread's event loop, which then calls onQuit (the application's quit), so settings are saved and
// the shut-down runs as after a quit from the menu. They are not crashes. Ending a login session
// sends SIGTERM and then SIGHUP: once a quit has begun, the later signals are swallowed, so that
// none cuts the shut-down short. A quit signal that was ignored when the program started (nohup)
// stays ignored.
class QuitSignalHandler {
public:
    // Catches the three signals from here on, before there is an event loop to serve them: the
    // first thing a program does. A signal caught now is kept until Install, and its quit is then
    // asked as soon as the event loop runs.
    static void Catch();
    // Catches the signals (as Catch does) and serves them: onQuit runs once, on the calling
    // thread's event loop. Replaces an earlier handler.
    static void Install(std::function<void()> onQuit);
    // Stops calling onQuit. The signals stay caught and do nothing from here on: the process is
    // ending, and a quit signal now must not end it another way.
    static void Uninstall();
};

}  // namespace Util
