#pragma once

#include <functional>
#include <memory>
#include <string>

namespace qirstream {

class Bridge;
class FeedbackMessage;
class IStream;

// The connection procedure's state machine. Every request only queues a job on the flow's
// worker and returns; whether it runs is decided there, and results arrive as feedback messages.
class IConnectionFlow {
public:
    using FeedbackMessageCallback = std::function<void(const FeedbackMessage&)>;

    virtual ~IConnectionFlow() = default;
    virtual void LoadBridge() = 0;
    virtual void ConnectToBridge() = 0;
    virtual void ConnectToBridgeBackground() = 0;
    virtual void ConnectToBridgeWithIp(const std::string& address) = 0;
    virtual void ConnectToNewBridge() = 0;
    virtual void SetManualBridge(std::shared_ptr<Bridge> bridge) = 0;
    virtual void ResetBridge() = 0;
    virtual void ResetAll() = 0;
    virtual void SelectGroup(std::string groupId) = 0;
    // A non-empty stream replaces the flow's stream before the job is queued.
    virtual void Activate(std::shared_ptr<IStream> stream) = 0;
    virtual void Deactivate(std::shared_ptr<IStream> stream) = 0;
    virtual void Abort() = 0;
    virtual void OnBridgeMonitorEvent(const FeedbackMessage& message) = 0;
    virtual int GetState() = 0;
    virtual void DispatchFeedback(const FeedbackMessage& message) = 0;
    virtual void SetFeedbackMessageCallback(const FeedbackMessageCallback& callback) = 0;
    // A connection check that the connected bridge answered.
    virtual void OnCheckAnswered() {}
};

} // namespace qirstream
