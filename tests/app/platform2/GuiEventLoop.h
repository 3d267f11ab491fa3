#pragma once

#include <QCoreApplication>
#include <QEventLoop>

#include <chrono>

namespace corvane::test {

// The Qt application object that GUI-thread deliveries need; made once for the test process.
inline QCoreApplication& EnsureApplication() {
    static int argc = 1;
    static char name[] = "app_tests";
    static char* argv[] = {name, nullptr};
    static QCoreApplication* application =
        QCoreApplication::instance() != nullptr ? QCoreApplication::instance() : new QCoreApplication(argc, argv);
    return *application;
}

// Runs the calling thread's event loop until `done` holds or the time-out passes.
template <typename Predicate>
bool RunEventsUntil(Predicate done, std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!done()) {
        if (std::chrono::steady_clock::now() >= deadline) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    }
    return true;
}

}  // namespace corvane::test
