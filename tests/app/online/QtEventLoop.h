#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTcpServer>
#include <QThread>

#include <chrono>
#include <functional>
#include <memory>

namespace corvane::test {

// A QCoreApplication for tests that need the GUI thread's event loop, unless one exists.
class OnlineEventLoop {
public:
    OnlineEventLoop() {
        if (QCoreApplication::instance() == nullptr) {
            own = std::make_unique<QCoreApplication>(argc, argv);
        }
    }

    // Runs the event loop (and `pass`, when given, after every round) until `done` holds; false on
    // time-out.
    static bool RunUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout,
                         const std::function<void()>& pass = {}) {
        QElapsedTimer timer;
        timer.start();
        while (!done()) {
            if (timer.elapsed() > timeout.count()) return false;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            if (pass) pass();
        }
        return true;
    }

    // A loopback TCP port that was free a moment ago.
    static quint16 FreePort() {
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost, 0);
        return probe.serverPort();
    }

private:
    int argc = 1;
    char name[16] = "app_tests";
    char* argv[2] = {name, nullptr};
    std::unique_ptr<QCoreApplication> own;
};

}  // namespace corvane::test
