#include "Source/UI/QtUpdateTimer.h"

namespace Corvane {

QtUpdateTimer::QtUpdateTimer(QTimer* timer) : mTimer(timer) {}

QtUpdateTimer::~QtUpdateTimer() {
    QObject::disconnect(mConnection);
}

void QtUpdateTimer::SetTimeout(std::function<void()> timeout) {
    QObject::disconnect(mConnection);
    if (mTimer) {
        mConnection = QObject::connect(mTimer, &QTimer::timeout, mTimer, std::move(timeout));
    }
}

void QtUpdateTimer::Start(std::chrono::milliseconds interval, bool repeating) {
    if (mTimer) {
        mTimer->setSingleShot(!repeating);
        mTimer->start(interval);
    }
}

void QtUpdateTimer::Stop() {
    if (mTimer) {
        mTimer->stop();
    }
}

bool QtUpdateTimer::IsActive() const {
    return mTimer && mTimer->isActive();
}

}  // namespace Corvane
