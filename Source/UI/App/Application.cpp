#include "Source/UI/App/Application.h"

#include "Source/Platform/CrashReporting.h"
#include "Source/Platform/Log.h"
#include "Source/Platform/XlibConnectionLoss.h"

#include <QGuiApplication>
#include <QThread>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <exception>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

namespace Corvane {

namespace {
bool XlibConnectionLost();
}  // namespace

Application::Application(int& argc, char** argv) : QApplication(argc, argv) {
#if QT_CONFIG(xcb)
    if (auto* x11 = nativeInterface<QNativeInterface::QX11Application>(); x11 != nullptr && x11->display() != nullptr) {
        Util::TakeOverXlibConnectionLoss(x11->display(), &XlibConnectionLost);
    }
#endif
}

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
// Never destroyed: a thread may still wait on it while the process exits.
std::condition_variable& gDisplayLostChanged = *new std::condition_variable;
std::function<void()> gDisplayLostHandler;
bool gDisplayLostHandlerRunning = false;
// How long another thread that met the lost display holds back its own exit for the GUI thread's
// session end, and then for the GUI thread to end the process.
constexpr std::chrono::seconds kDisplayLostWait{10};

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
        gDisplayLostHandlerRunning = static_cast<bool>(handler);
    }
    if (handler) {
        handler();
        std::lock_guard<std::mutex> lock(gDisplayLostMutex);
        gDisplayLostHandlerRunning = false;
    }
    gDisplayLostChanged.notify_all();
}

// Another thread (a Wayland connection's) that meets the lost display would end the process at
// once, in the middle of the GUI thread's session end: it waits while a session end is pending or
// running, then leaves the exit to the GUI thread. The waits are bounded, so a GUI thread that
// never notices cannot keep the process alive.
void HoldBackWhileTheSessionEnds() {
    std::unique_lock<std::mutex> lock(gDisplayLostMutex);
    const auto pending = [] { return gDisplayLostHandler || gDisplayLostHandlerRunning; };
    if (!pending()) {
        return;
    }
    if (gDisplayLostChanged.wait_for(lock, kDisplayLostWait, [&] { return !pending(); })) {
        lock.unlock();
        std::this_thread::sleep_for(kDisplayLostWait);
    }
}

// Qt's Xlib connection broke on this thread. The GUI thread ends the session and then the process;
// another thread (Qt Quick's renderer, which the GUI thread may be waiting for) leaves both to it.
bool XlibConnectionLost() {
    Util::Log("The X11 connection broke (Xlib I/O error)\n");
    if (!OnGuiThread()) {
        return false;
    }
    RunDisplayLostHandler();
    return true;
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
    if (type == QtWarningMsg && IsDisplayLostWarning(message)) {
        if (OnGuiThread()) {
            RunDisplayLostHandler();
        } else {
            HoldBackWhileTheSessionEnds();
        }
    }
}

}  // namespace Corvane
