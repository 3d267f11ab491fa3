#include "Source/Platform/QuitSignalHandler.h"

#include <gtest/gtest.h>

#include "common/qt/EventLoop.h"

#include <csignal>
#include <thread>

namespace Util {
namespace {

TEST(QuitSignalHandler, InterruptAndTerminateAskTheGuiThreadToQuit) {
    TestQt::EnsureCoreApplication();
    int quits = 0;
    std::thread::id quitThread;
    QuitSignalHandler::Install([&] {
        ++quits;
        quitThread = std::this_thread::get_id();
    });
    for (int signalNumber : {SIGINT, SIGTERM}) {
        const int before = quits;
        std::thread([signalNumber] { std::raise(signalNumber); }).join();  // from another thread
        TestQt::RunEventsUntil([&] { return quits > before; });
        EXPECT_EQ(quits, before + 1) << signalNumber;
        EXPECT_EQ(quitThread, std::this_thread::get_id());
    }
    QuitSignalHandler::Uninstall();
}

}  // namespace
}  // namespace Util
