#include "Source/Platform/QuitSignalHandler.h"

#include <gtest/gtest.h>

#include "common/qt/EventLoop.h"

#include <csignal>
#include <thread>

namespace Util {
namespace {

using namespace std::chrono_literals;

// Each quit signal asks the GUI thread to quit, once: the signals that follow while the quit runs
// (a login session ends with SIGTERM and then SIGHUP) neither ask again nor end the process, and
// neither do they once the handler is uninstalled and the process ends.
TEST(QuitSignalHandler, EachQuitSignalAsksTheGuiThreadToQuitOnce) {
    TestQt::EnsureCoreApplication();
    for (int signalNumber : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(signalNumber);
        int quits = 0;
        std::thread::id quitThread;
        QuitSignalHandler::Install([&] {
            ++quits;
            quitThread = std::this_thread::get_id();
        });
        std::thread([signalNumber] { std::raise(signalNumber); }).join();  // from another thread
        TestQt::RunEventsUntil([&] { return quits > 0; });
        EXPECT_EQ(quits, 1);
        EXPECT_EQ(quitThread, std::this_thread::get_id());

        for (int later : {SIGTERM, SIGHUP, SIGINT}) {
            std::raise(later);
        }
        TestQt::RunEventsUntil([] { return false; }, 200ms);
        EXPECT_EQ(quits, 1);
        QuitSignalHandler::Uninstall();
        std::raise(signalNumber);
        TestQt::RunEventsUntil([] { return false; }, 50ms);
        EXPECT_EQ(quits, 1);
    }
}

// A quit signal that comes before there is a quit to ask (the first moments of a start) neither
// ends the process nor is lost: the quit is asked once the handler is installed and the loop runs.
TEST(QuitSignalHandler, ASignalCaughtBeforeInstallIsServedOnceTheLoopRuns) {
    TestQt::EnsureCoreApplication();
    QuitSignalHandler::Catch();
    std::raise(SIGTERM);
    std::raise(SIGHUP);
    int quits = 0;
    QuitSignalHandler::Install([&] { ++quits; });
    EXPECT_TRUE(TestQt::RunEventsUntil([&] { return quits > 0; }));
    TestQt::RunEventsUntil([] { return false; }, 100ms);
    EXPECT_EQ(quits, 1);
    QuitSignalHandler::Uninstall();
}

}  // namespace
}  // namespace Util
