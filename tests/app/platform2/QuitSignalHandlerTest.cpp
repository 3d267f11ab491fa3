#include "Source/Platform/QuitSignalHandler.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEventLoop>

#include <chrono>
#include <csignal>
#include <thread>

namespace Util {
namespace {

QCoreApplication& Application() {
    static int argc = 1;
    static char name[] = "app_tests";
    static char* argv[] = {name, nullptr};
    static QCoreApplication* application =
        QCoreApplication::instance() != nullptr ? QCoreApplication::instance() : new QCoreApplication(argc, argv);
    return *application;
}

TEST(QuitSignalHandler, InterruptAndTerminateAskTheGuiThreadToQuit) {
    Application();
    int quits = 0;
    std::thread::id quitThread;
    QuitSignalHandler::Install([&] {
        ++quits;
        quitThread = std::this_thread::get_id();
    });
    for (int signalNumber : {SIGINT, SIGTERM}) {
        const int before = quits;
        std::thread([signalNumber] { std::raise(signalNumber); }).join();  // from another thread
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (quits == before && std::chrono::steady_clock::now() < deadline) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        }
        EXPECT_EQ(quits, before + 1) << signalNumber;
        EXPECT_EQ(quitThread, std::this_thread::get_id());
    }
    QuitSignalHandler::Uninstall();
}

}  // namespace
}  // namespace Util
