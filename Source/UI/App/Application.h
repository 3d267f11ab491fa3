#pragma once

#include <QApplication>

#include <functional>
#include <string>

namespace Corvane {

// The program's Qt application object. An exception that escapes an event handler is logged with
// the receiver's name, recorded as the crash reason and ends the process, so the crash reporter
// keeps the reason instead of Qt swallowing the failure.
class Application : public QApplication {
    Q_OBJECT

public:
    Application(int& argc, char** argv);

    bool notify(QObject* receiver, QEvent* event) override;
};

// Routes Qt's own diagnostics into the application log (debug messages are dropped), and runs the
// display-lost handler when Qt reports that the connection to the display broke.
void MessageHandler(QtMsgType type, const QMessageLogContext& context, const QString& message);

// Qt's X11 and Wayland platforms end the process as soon as they find the connection to the display
// broken (a logout that ends the display first), right after a warning and without the
// application's about-to-quit: the handler runs at that warning, once, on the GUI thread, so that
// the program can end its session first. An empty handler removes it.
void SetDisplayLostHandler(std::function<void()> handler);
// Whether a Qt warning says that the connection to the display broke.
bool IsDisplayLostWarning(const QString& message);

// The log line and crash reason for an exception that escaped an event handler; `what` is null for
// a thrown value that is not a standard exception.
std::string EventExceptionText(const QString& receiverName, const char* what);

}  // namespace Corvane
