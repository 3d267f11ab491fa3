#pragma once

#include "Source/Light/Monitors/INetworkPathSource.h"
#include "Source/Light/Monitors/NetworkMonitor.h"
#include "Source/Light/Monitors/ReachabilityProbe.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

namespace Qir {

// The network monitor over a path source (rtnetlink by default). Listening starts with the first
// registration. The first report of each link is only logged; later changes of a link call the
// connected or disconnected callbacks with the state of both links. Beside that, a probe checks
// every 20 seconds whether a public web server can be reached over each link that is up; its
// result only shows in the status lines of the log.
class PlatformNetworkMonitor : public NetworkMonitor {
public:
    struct ProbeSettings {
        ReachabilityProbe::Target target;
        std::chrono::milliseconds interval{20000};
        std::chrono::milliseconds limit{5000};
    };

    static std::shared_ptr<NetworkMonitor> Create();
    static std::shared_ptr<NetworkMonitor> Create(std::shared_ptr<INetworkPathSource> source);

    explicit PlatformNetworkMonitor(std::shared_ptr<INetworkPathSource> source);
    PlatformNetworkMonitor(std::shared_ptr<INetworkPathSource> source, ProbeSettings probeSettings);
    ~PlatformNetworkMonitor() override;

    void AddCallbacks(const Callback& connected, const Callback& disconnected) override;

private:
    void OnPathUpdate(bool wiredSatisfied, bool wirelessSatisfied);
    void LogStatus() const;
    void ProbeLoop();
    void ProbeLink(bool wireless);

    std::shared_ptr<INetworkPathSource> mSource;
    std::mutex mStartMutex;
    bool mListening = false;
    // Updates come from the source's one thread; the flags are atomic for the log line's readers.
    std::atomic<bool> mWiredConnected{false};
    std::atomic<bool> mWirelessConnected{false};
    std::atomic<bool> mWiredInternetIsConnected{false};
    std::atomic<bool> mWirelessInternetIsConnected{false};
    bool mWiredSeen = false;
    bool mWirelessSeen = false;

    ProbeSettings mProbeSettings;
    std::mutex mProbeMutex;
    std::condition_variable mProbeWake;
    bool mStopProbing = false;
    std::thread mProbeThread;
};

}  // namespace Qir
