#pragma once

#include <QObject>

#include <functional>
#include <memory>

class QSocketNotifier;

namespace Util {

// Watches the kernel's routing messages (links, IPv4 addresses and routes) of the network
// namespace it was made in, and calls the callback on the thread that made it (which runs a Qt
// event loop: the GUI thread) once per burst of messages.
class NetworkChangeMonitor : public QObject {
    Q_OBJECT

public:
    explicit NetworkChangeMonitor(std::function<void()> callback);
    ~NetworkChangeMonitor() override;

    // False when the routing socket could not be opened; the callback then never comes.
    bool IsWatching() const;

private:
    void OnReadable();

    std::function<void()> mCallback;
    int mSocketFd = -1;
    std::unique_ptr<QSocketNotifier> mNotifier;
};

// Calls `callback` on the GUI thread whenever the IPv4 state of any network interface changes.
// Called off the GUI thread, the registration itself is handed to the GUI thread. A later
// registration replaces the earlier one. Failures are not reported: the callback then never comes.
void RegisterNetworkChangeCallback(const std::function<void()>& callback);

}  // namespace Util
