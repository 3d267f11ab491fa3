#include "EventLoop.h"

namespace TestQt {

QCoreApplication& EnsureCoreApplication() {
    static int argc = 1;
    static char name[] = "app_tests";
    static char* argv[] = {name, nullptr};
    static QCoreApplication* application =
        QCoreApplication::instance() != nullptr ? QCoreApplication::instance() : new QCoreApplication(argc, argv);
    return *application;
}

}  // namespace TestQt
