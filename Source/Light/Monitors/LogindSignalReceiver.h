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
        : mOnSleep(std::move(sleepHandler)), mOnShutdown(std::move(shutdownHandler)), mOnLock(std::move(lockHandler)) {}

public slots:
    void OnPrepareForSleep(bool sleeping) { mOnSleep(sleeping); }
    void OnPrepareForShutdown(bool stopping) { mOnShutdown(stopping); }
    void OnLock() { mOnLock(true); }
    void OnUnlock() { mOnLock(false); }

private:
    std::function<void(bool)> mOnSleep;
    std::function<void(bool)> mOnShutdown;
    std::function<void(bool)> mOnLock;
};

}  // namespace Qir
