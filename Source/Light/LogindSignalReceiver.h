#pragma once

#include <QObject>

#include <functional>
#include <utility>

namespace Qir {

// Receives logind's PrepareForSleep signal on the bus thread and hands it to a function.
class LogindSignalReceiver : public QObject {
    Q_OBJECT

public:
    explicit LogindSignalReceiver(std::function<void(bool)> handler) : handler(std::move(handler)) {}

public slots:
    void OnPrepareForSleep(bool sleeping) { handler(sleeping); }

private:
    std::function<void(bool)> handler;
};

}  // namespace Qir
