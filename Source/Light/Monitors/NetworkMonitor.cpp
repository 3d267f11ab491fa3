#include "Source/Light/Monitors/NetworkMonitor.h"

namespace Qir {

void NetworkMonitor::AddCallbacks(const Callback& connected, const Callback& disconnected) {
    std::lock_guard<std::mutex> lock(mCallbackMutex);
    if (connected) {
        mConnectedCallbacks.push_back(connected);
    }
    if (disconnected) {
        mDisconnectedCallbacks.push_back(disconnected);
    }
}

void NetworkMonitor::NotifyConnected(bool wired, bool wireless) {
    std::vector<Callback> callbacks;
    {
        std::lock_guard<std::mutex> lock(mCallbackMutex);
        callbacks = mConnectedCallbacks;
    }
    for (const auto& callback : callbacks) {
        callback(wired, wireless);
    }
}

void NetworkMonitor::NotifyDisconnected(bool wired, bool wireless) {
    std::vector<Callback> callbacks;
    {
        std::lock_guard<std::mutex> lock(mCallbackMutex);
        callbacks = mDisconnectedCallbacks;
    }
    for (const auto& callback : callbacks) {
        callback(wired, wireless);
    }
}

}  // namespace Qir
