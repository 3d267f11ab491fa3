#pragma once

#include <functional>
#include <mutex>
#include <vector>

namespace Qir {

// Tells the program when the wired or the Wi-Fi link comes up or goes down. Callbacks get the
// current state of both links (wired, wireless) and run on the monitor's own thread, never on the
// GUI thread; receivers hand the event on or guard what they touch. One monitor per process.
class NetworkMonitor {
public:
    using Callback = std::function<void(bool wired, bool wireless)>;

    virtual ~NetworkMonitor() = default;

    // Appends each callback that is not empty; callbacks of one list run in registration order.
    // Safe while changes are being delivered.
    virtual void AddCallbacks(const Callback& connected, const Callback& disconnected);

protected:
    void NotifyConnected(bool wired, bool wireless);
    void NotifyDisconnected(bool wired, bool wireless);

private:
    std::mutex mCallbackMutex;
    std::vector<Callback> mConnectedCallbacks;
    std::vector<Callback> mDisconnectedCallbacks;
};

}  // namespace Qir
