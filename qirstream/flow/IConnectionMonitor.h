#pragma once

#include <cstdint>
#include <functional>
#include <memory>

namespace qirstream {

class Bridge;
class FeedbackMessage;

// Has the connected bridge checked at a fixed interval on a thread of its own.
class IConnectionMonitor {
public:
    virtual ~IConnectionMonitor() = default;
    virtual void Start(const std::shared_ptr<Bridge>& bridge, std::int32_t intervalMs) = 0;
    virtual void Stop() = 0;
    virtual void SetFeedbackMessageCallback(std::function<void(const FeedbackMessage&)> callback) = 0;
    // Has the monitored bridge reported as disconnected now, or by the next cycle when a check runs.
    virtual void TriggerDisconnect() = 0;
    // Passed on to the checker: called after each check that the connected bridge answered.
    virtual void SetCheckAnsweredCallback(std::function<void()> /*callback*/) {}
};

} // namespace qirstream
