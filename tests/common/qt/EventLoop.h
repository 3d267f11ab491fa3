#pragma once

#include <QCoreApplication>
#include <QEventLoop>

#include <chrono>
#include <thread>

namespace TestQt {

// The process's application object: the one that exists already, or else the offscreen
// QGuiApplication of EnsureGuiApplication, made once on the calling (main) thread for deliveries
// that need an event loop. Not a plain QCoreApplication: the tests that share the process with this
// one may need a GUI application, and a process gets only one.
QCoreApplication& EnsureCoreApplication();

// Runs the calling thread's Qt events until `done` holds or the time-out passes; false on time-out.
template <typename Predicate>
bool RunEventsUntil(Predicate done, std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

}  // namespace TestQt
