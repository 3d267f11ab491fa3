#include "tests/common/qt/GuiApplication.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QQmlEngine>

namespace TestQt {

namespace {

QQmlEngine* shared_engine = nullptr;

// Destroys the shared engine once every test of the run has finished. Its JavaScript heap is
// memory the leak checker does not scan, so whatever only the engine references would be
// reported as leaked if the engine outlived the test program.
class SharedQmlEngineTearDown : public ::testing::Environment {
public:
    void TearDown() override {
        delete shared_engine;
        shared_engine = nullptr;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
};

}  // namespace

bool EnsureGuiApplication() {
    if (QCoreApplication::instance() != nullptr) {
        return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr;
    }
    // The platform is an argument, not QT_QPA_PLATFORM: a variable would stay behind for the
    // programs that later tests start.
    static int argc = 3;
    static char name[] = "app_tests";
    static char platformOption[] = "-platform";
    static char platform[] = "offscreen";
    static char* argv[] = {name, platformOption, platform, nullptr};
    new QGuiApplication(argc, argv);
    return true;
}

QQmlEngine* SharedQmlEngine() {
    static const bool tear_down_registered = [] {
        ::testing::AddGlobalTestEnvironment(new SharedQmlEngineTearDown);
        return true;
    }();
    (void)tear_down_registered;
    if (shared_engine == nullptr && EnsureGuiApplication()) {
        shared_engine = new QQmlEngine();
    }
    return shared_engine;
}

}  // namespace TestQt
