#include "Source/AudioCapture/BusSignalReceiver.h"

#include <utility>

namespace AudioCapture {

BusSignalReceiver::BusSignalReceiver(std::function<void(const QDBusMessage&)> handler) : handler(std::move(handler)) {}

void BusSignalReceiver::OnSignal(const QDBusMessage& message) {
    handler(message);
}

}  // namespace AudioCapture
