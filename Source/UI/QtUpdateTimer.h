#pragma once

#include "Source/UI/IUpdateTimer.h"

#include <QPointer>
#include <QTimer>

namespace Corvane {

// IUpdateTimer over a QTimer that its owner keeps (a named child of the application object).
class QtUpdateTimer : public IUpdateTimer {
public:
    explicit QtUpdateTimer(QTimer* timer);
    ~QtUpdateTimer() override;

    void SetTimeout(std::function<void()> timeout) override;
    void Start(std::chrono::milliseconds interval, bool repeating) override;
    void Stop() override;
    bool IsActive() const override;

private:
    QPointer<QTimer> mTimer;
    QMetaObject::Connection mConnection;
};

}  // namespace Corvane
