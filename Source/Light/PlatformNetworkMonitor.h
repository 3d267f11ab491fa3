#pragma once

#include "Source/Light/INetworkPathSource.h"
#include "Source/Light/NetworkMonitor.h"

#include <atomic>
#include <memory>
#include <mutex>

namespace Qir {

// The network monitor over a path source (rtnetlink by default). Listening starts with the first
// registration. The first report of each link is only logged; later changes of a link call the
// connected or disconnected callbacks with the state of both links.
class PlatformNetworkMonitor : public NetworkMonitor {
public:
    static std::shared_ptr<NetworkMonitor> Create();
    static std::shared_ptr<NetworkMonitor> Create(std::shared_ptr<INetworkPathSource> source);

    explicit PlatformNetworkMonitor(std::shared_ptr<INetworkPathSource> source);
    ~PlatformNetworkMonitor() override;

    void AddCallbacks(const Callback& connected, const Callback& disconnected) override;

private:
    void OnPathUpdate(bool wiredSatisfied, bool wirelessSatisfied);
    void LogStatus() const;

    std::shared_ptr<INetworkPathSource> source;
    std::mutex startMutex;
    bool listening = false;
    // Updates come from the source's one thread; the flags are atomic for the log line's readers.
    std::atomic<bool> wiredConnected{false};
    std::atomic<bool> wirelessConnected{false};
    std::atomic<bool> wiredInternetIsConnected{false};
    std::atomic<bool> wirelessInternetIsConnected{false};
    bool wiredSeen = false;
    bool wirelessSeen = false;
};

}  // namespace Qir
