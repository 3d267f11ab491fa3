#pragma once

#include <QApplication>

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

// Routes Qt's own diagnostics into the application log (debug messages are dropped).
void MessageHandler(QtMsgType type, const QMessageLogContext& context, const QString& message);

// The log line and crash reason for an exception that escaped an event handler; `what` is null for
// a thrown value that is not a standard exception.
std::string EventExceptionText(const QString& receiverName, const char* what);

}  // namespace Corvane
