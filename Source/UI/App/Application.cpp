#include "Source/UI/App/Application.h"

#include "Source/Platform/CrashReporting.h"
#include "Source/Platform/Log.h"

#include <QThread>

#include <cstdlib>
#include <exception>
#include <functional>
#include <mutex>
#include <string>
#include <utility>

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

namespace {

std::mutex gDisplayLostMutex;
std::function<void()> gDisplayLostHandler;

void LogQtMessage(QtMsgType type, const QString& message) {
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

bool OnGuiThread() {
    const QCoreApplication* application = QCoreApplication::instance();
    return application != nullptr && QThread::currentThread() == application->thread();
}

void RunDisplayLostHandler() {
    std::function<void()> handler;
    {
        std::lock_guard<std::mutex> lock(gDisplayLostMutex);
        handler = std::move(gDisplayLostHandler);
        gDisplayLostHandler = nullptr;
    }
    if (handler) {
        handler();
    }
}

}  // namespace

bool IsDisplayLostWarning(const QString& message) {
    return message.startsWith(QLatin1String("The X11 connection broke")) ||
           message.startsWith(QLatin1String("The Wayland connection broke")) ||
           message.startsWith(QLatin1String("The Wayland connection experienced a fatal error"));
}

void SetDisplayLostHandler(std::function<void()> handler) {
    std::lock_guard<std::mutex> lock(gDisplayLostMutex);
    gDisplayLostHandler = std::move(handler);
}

void MessageHandler(QtMsgType type, const QMessageLogContext&, const QString& message) {
    LogQtMessage(type, message);
    // Qt ends the process right after this warning; on the GUI thread, nothing else of the program
    // runs in between, so its session ends here.
    if (type == QtWarningMsg && IsDisplayLostWarning(message) && OnGuiThread()) {
        RunDisplayLostHandler();
    }
}

}  // namespace Corvane
