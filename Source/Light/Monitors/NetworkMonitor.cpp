#include "Source/Light/Monitors/NetworkMonitor.h"

namespace Qir {

void NetworkMonitor::AddCallbacks(const Callback& connected, const Callback& disconnected) {
    std::lock_guard<std::mutex> lock(callbackMutex);
    if (connected) {
        connectedCallbacks.push_back(connected);
    }
    if (disconnected) {
        disconnectedCallbacks.push_back(disconnected);
    }
}

void NetworkMonitor::NotifyConnected(bool wired, bool wireless) {
    std::vector<Callback> callbacks;
    {
        std::lock_guard<std::mutex> lock(callbackMutex);
        callbacks = connectedCallbacks;
    }
    for (const auto& callback : callbacks) {
        callback(wired, wireless);
    }
}

void NetworkMonitor::NotifyDisconnected(bool wired, bool wireless) {
    std::vector<Callback> callbacks;
    {
        std::lock_guard<std::mutex> lock(callbackMutex);
        callbacks = disconnectedCallbacks;
    }
    for (const auto& callback : callbacks) {
        callback(wired, wireless);
    }
}

}  // namespace Qir
