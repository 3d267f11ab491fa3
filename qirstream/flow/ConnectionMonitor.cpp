#include "qirstream/flow/ConnectionMonitor.h"

#include "qirstream/bridge/IBridgeStreamingChecker.h"
#include "qirstream/model/FeedbackMessage.h"

#include <chrono>

namespace qirstream {

ConnectionMonitor::ConnectionMonitor(std::shared_ptr<IBridgeStreamingChecker> checker)
    : Checker(std::move(checker))
{
}

ConnectionMonitor::~ConnectionMonitor()
{
    Stop();
}

void ConnectionMonitor::Start(const std::shared_ptr<Bridge>& bridge, std::int32_t intervalMs)
{
    if (bridge->IsVornV2() && Running) {
        // The running thread goes on; it takes the given record so that it never checks an
        // outdated copy of the active bridge.
        std::lock_guard<std::mutex> lock(Mutex);
        MonitoredBridgeValue = bridge;
        IntervalMs = intervalMs;
        return;
    }
    if (!bridge->IsVornV2()) {
        Stop();
    }
    std::lock_guard<std::mutex> lock(Mutex);
    Running = true;
    MonitoredBridgeValue = bridge;
    IntervalMs = intervalMs;
    Thread = std::make_shared<std::thread>([this] { RunLoop(); });
}

void ConnectionMonitor::Stop()
{
    std::shared_ptr<std::thread> thread;
    {
        std::lock_guard<std::mutex> lock(Mutex);
        if (!Running) {
            return;
        }
        Running = false;
        Condition.notify_all();
        thread = std::move(Thread);
    }
    if (thread && thread->joinable()) {
        thread->join();
    }
}

void ConnectionMonitor::SetFeedbackMessageCallback(std::function<void(const FeedbackMessage&)> callback)
{
    Checker->SetFeedbackMessageCallback(callback);
}

void ConnectionMonitor::SetCheckAnsweredCallback(std::function<void()> callback)
{
    Checker->SetCheckAnsweredCallback(callback);
}

void ConnectionMonitor::TriggerDisconnect()
{
    std::lock_guard<std::mutex> lock(Mutex);
    if (!MonitoredBridgeValue) {
        return;
    }
    if (!Checker->ReportConnectionLost(MonitoredBridgeValue)) {
        RequestPending = true;
    }
}

std::shared_ptr<Bridge> ConnectionMonitor::MonitoredBridge()
{
    std::lock_guard<std::mutex> lock(Mutex);
    return MonitoredBridgeValue;
}

bool ConnectionMonitor::WaitOneInterval(std::unique_lock<std::mutex>& lock)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(IntervalMs);
    return !Condition.wait_until(lock, deadline, [this] { return !Running; });
}

void ConnectionMonitor::RunLoop()
{
    while (true) {
        if (RequestPending && Checker->ReportConnectionLost(MonitoredBridge())) {
            RequestPending = false;
        }
        if (const auto bridge = MonitoredBridge(); bridge->IsVornV2()) {
            Checker->Check(bridge);
        }
        std::unique_lock<std::mutex> lock(Mutex);
        if (!WaitOneInterval(lock)) {
            return;
        }
        if (!MonitoredBridgeValue->IsVornV2()) {
            Checker->Check(MonitoredBridgeValue);
        }
    }
}

} // namespace qirstream
