#include "Source/UI/App/Application.h"

#include "Source/Platform/CrashReporting.h"
#include "Source/Platform/Log.h"

#include <cstdlib>
#include <exception>
#include <string>

namespace Corvane {

Application::Application(int& argc, char** argv) : QApplication(argc, argv) {}

std::string EventExceptionText(const QString& receiverName, const char* what) {
    const std::string name = receiverName.toUtf8().toStdString();
    if (what == nullptr) {
        return "Unknown exception in QT event handler for receiver " + name;
    }
    return "Unexpected exception in QT event handler for receiver " + name + " : " + what;
}

namespace {

[[noreturn]] void AbortWith(const std::string& text) {
    Util::Log("%s\n", text.c_str());
    Util::SetCrashReason(text.c_str());
    std::abort();
}

}  // namespace

bool Application::notify(QObject* receiver, QEvent* event) {
    const QString name = receiver != nullptr ? receiver->objectName() : QString();
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& error) {
        AbortWith(EventExceptionText(name, error.what()));
    } catch (...) {
        AbortWith(EventExceptionText(name, nullptr));
    }
}

void MessageHandler(QtMsgType type, const QMessageLogContext&, const QString& message) {
    if (!Util::IsLoggingEnabled()) {
        return;
    }
    const QByteArray text = message.toLocal8Bit();
    switch (type) {
    case QtDebugMsg:
        return;
    case QtWarningMsg:
        Util::Log("QT Warning: %s\n", text.constData());
        return;
    case QtCriticalMsg:
        Util::Log("QT Critical: %s\n", text.constData());
        return;
    case QtFatalMsg:
        Util::Log("QT Fatal: %s\n", text.constData());
        return;
    case QtInfoMsg:
        Util::Log("QT Info: %s\n", text.constData());
        return;
    }
    Util::Log("QT Unknown: %s\n", text.constData());
}

}  // namespace Corvane
