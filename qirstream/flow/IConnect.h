#pragma once

#include <functional>
#include <memory>
#include <string>

namespace qirstream {

class Bridge;
class FeedbackMessage;
class IStream;

// Coarse result of the connection procedures, as the connect front reports it.
namespace ConnectionOutcome {
constexpr int None = 0;
constexpr int Busy = 1;
constexpr int NoBridgeFound = 2;
constexpr int BridgeFound = 3;
constexpr int ActionRequired = 4;
constexpr int ReadyToStream = 5;
constexpr int Streaming = 6;
} // namespace ConnectionOutcome

// The streaming facade's door to the connection flow: hands requests on, keeps a coarse outcome
// of the reported feedback and lets a caller wait until the running procedure has finished.
class IConnect {
public:
    virtual ~IConnect() = default;
    virtual void LoadBridge() = 0;
    virtual void ConnectToBridge() = 0;
    virtual void ConnectToBridgeBackground() = 0;
    virtual void ConnectToBridgeWithIp(const std::string& address) = 0;
    virtual void ConnectToNewBridge() = 0;
    virtual void SetManualBridge(std::shared_ptr<Bridge> bridge) = 0;
    virtual void ResetBridge() = 0;
    virtual void ResetAll() = 0;
    virtual void SelectGroup(std::string groupId) = 0;
    virtual void Activate(std::shared_ptr<IStream> stream) = 0;
    virtual void Deactivate(std::shared_ptr<IStream> stream) = 0;
    virtual void Abort() = 0;
    virtual void OnBridgeMonitorEvent(const FeedbackMessage& message) = 0;
    virtual void OnFeedbackMessage(const FeedbackMessage& message) = 0;
    virtual void SetFeedbackMessageCallback(const std::function<void(const FeedbackMessage&)>& callback) = 0;
    virtual void WaitUntilFinished() = 0;
    virtual bool IsFinished() = 0;
    // One of the ConnectionOutcome values.
    virtual int GetConnectionOutcome() = 0;
    // A connection check that the connected bridge answered.
    virtual void OnCheckAnswered() {}
};

} // namespace qirstream
