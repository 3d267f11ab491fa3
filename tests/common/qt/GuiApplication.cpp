#include "tests/common/qt/GuiApplication.h"

#include <QGuiApplication>
#include <QQmlEngine>

namespace TestQt {

bool EnsureGuiApplication() {
    if (QCoreApplication::instance() != nullptr) {
        return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "app_tests";
    static char* argv[] = {name, nullptr};
    new QGuiApplication(argc, argv);
    return true;
}

QQmlEngine* SharedQmlEngine() {
    static QQmlEngine* engine = EnsureGuiApplication() ? new QQmlEngine() : nullptr;
    return engine;
}

}  // namespace TestQt
