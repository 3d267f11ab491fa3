#include "EventLoop.h"

#include "tests/common/qt/GuiApplication.h"

namespace TestQt {

QCoreApplication& EnsureCoreApplication() {
    EnsureGuiApplication();
    return *QCoreApplication::instance();
}

}  // namespace TestQt
