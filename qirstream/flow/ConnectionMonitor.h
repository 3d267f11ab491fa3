#pragma once

#include "qirstream/flow/IConnectionMonitor.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace qirstream {

class IBridgeStreamingChecker;

// Decides when the streaming checker looks at the monitored bridge. A Vorn v2 capable bridge is
// checked at the start of every cycle (the first time at once), any other bridge at the end of
// every cycle, under the monitor's mutex.
class ConnectionMonitor : public IConnectionMonitor {
public:
    explicit ConnectionMonitor(std::shared_ptr<IBridgeStreamingChecker> checker);
    // Stops a thread that is still running.
    ~ConnectionMonitor() override;

    void Start(const std::shared_ptr<Bridge>& bridge, std::int32_t intervalMs) override;
    void Stop() override;
    void SetFeedbackMessageCallback(std::function<void(const FeedbackMessage&)> callback) override;
    void TriggerDisconnect() override;
    void SetCheckAnsweredCallback(std::function<void()> callback) override;

private:
    void RunLoop();
    std::shared_ptr<Bridge> MonitoredBridge();
    // Waits one interval; false when the monitor was stopped meanwhile.
    bool WaitOneInterval(std::unique_lock<std::mutex>& lock);

    std::shared_ptr<IBridgeStreamingChecker> Checker;
    std::shared_ptr<Bridge> MonitoredBridgeValue;
    std::shared_ptr<std::thread> Thread;
    std::atomic<bool> Running{false};
    std::atomic<bool> RequestPending{false};
    std::mutex Mutex;
    std::condition_variable Condition;
    std::int32_t IntervalMs = 0;
};

} // namespace qirstream
