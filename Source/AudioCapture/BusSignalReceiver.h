#pragma once

#include <QDBusMessage>
#include <QObject>

#include <functional>

namespace AudioCapture {

// Receives a bus signal in the thread the receiver lives in and hands the whole message to a function.
class BusSignalReceiver : public QObject {
    Q_OBJECT

public:
    explicit BusSignalReceiver(std::function<void(const QDBusMessage&)> handler);

public slots:
    void OnSignal(const QDBusMessage& message);

private:
    std::function<void(const QDBusMessage&)> mHandler;
};

}  // namespace AudioCapture
