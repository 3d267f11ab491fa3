#include "Source/AudioCapture/BusSignalReceiver.h"

#include <utility>

namespace AudioCapture {

BusSignalReceiver::BusSignalReceiver(std::function<void(const QDBusMessage&)> handler) : mHandler(std::move(handler)) {}

void BusSignalReceiver::OnSignal(const QDBusMessage& message) {
    mHandler(message);
}

}  // namespace AudioCapture
