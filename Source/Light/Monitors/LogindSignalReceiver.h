#pragma once

#include <QObject>

#include <functional>
#include <utility>

namespace Qir {

// Receives logind's signals on the bus thread and hands them to functions: the Manager's
// PrepareForSleep and PrepareForShutdown, the session's Lock and Unlock.
class LogindSignalReceiver : public QObject {
    Q_OBJECT

public:
    LogindSignalReceiver(std::function<void(bool)> sleepHandler, std::function<void(bool)> shutdownHandler,
                         std::function<void(bool)> lockHandler)
        : onSleep(std::move(sleepHandler)), onShutdown(std::move(shutdownHandler)), onLock(std::move(lockHandler)) {}

public slots:
    void OnPrepareForSleep(bool sleeping) { onSleep(sleeping); }
    void OnPrepareForShutdown(bool stopping) { onShutdown(stopping); }
    void OnLock() { onLock(true); }
    void OnUnlock() { onLock(false); }

private:
    std::function<void(bool)> onSleep;
    std::function<void(bool)> onShutdown;
    std::function<void(bool)> onLock;
};

}  // namespace Qir
