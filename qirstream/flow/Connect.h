#pragma once

#include "qirstream/flow/IConnect.h"

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

namespace qirstream {

class AppSettings;
class BridgeSettings;
class IBridgeHttpClient;
class IBridgeStorageAccessor;
class IConnectionFlow;
class IMessageDispatcher;

// The facade's door to the connection flow. Requests, queries and the state update of each
// feedback message are serialised by one non-recursive lock; the feedback callback runs after
// that lock is released, so it may take its own locks and call back into this object.
class Connect : public IConnect {
public:
    // Makes the connection-flow factory and the flow over these collaborators.
    Connect(std::shared_ptr<IBridgeHttpClient> httpClient, std::shared_ptr<IMessageDispatcher> dispatcher,
            std::shared_ptr<BridgeSettings> bridgeSettings, std::shared_ptr<AppSettings> appSettings,
            std::shared_ptr<IStream> stream, std::shared_ptr<IBridgeStorageAccessor> storageAccessor);
    // Drives the given flow; it must report nothing once this object is gone.
    explicit Connect(std::shared_ptr<IConnectionFlow> flow);
    ~Connect() override;

    Connect(const Connect&) = delete;
    Connect& operator=(const Connect&) = delete;

    void LoadBridge() override;
    void ConnectToBridge() override;
    void ConnectToBridgeBackground() override;
    void ConnectToBridgeWithIp(const std::string& address) override;
    void ConnectToNewBridge() override;
    void SetManualBridge(std::shared_ptr<Bridge> bridge) override;
    void ResetBridge() override;
    void ResetAll() override;
    void SelectGroup(std::string groupId) override;
    void Activate(std::shared_ptr<IStream> stream) override;
    void Deactivate(std::shared_ptr<IStream> stream) override;
    void Abort() override;
    void OnBridgeMonitorEvent(const FeedbackMessage& message) override;
    void OnCheckAnswered() override;
    void OnFeedbackMessage(const FeedbackMessage& message) override;
    void SetFeedbackMessageCallback(const std::function<void(const FeedbackMessage&)>& callback) override;
    void WaitUntilFinished() override;
    bool IsFinished() override;
    int GetConnectionOutcome() override;

private:
    void AttachToFlow();
    // Runs a request of a user procedure: marks the procedure running, then hands it on.
    void StartProcedure(const std::function<void(IConnectionFlow&)>& request);
    void UpdateFromMessage(const FeedbackMessage& message);
    static int OutcomeFromStatus(int status, int current);

    std::mutex Lock;
    std::condition_variable FinishedSignal;
    bool Finished = true;
    int DeliveriesInProgress = 0; // messages whose callback has not returned yet
    int Outcome = ConnectionOutcome::None;
    std::function<void(const FeedbackMessage&)> FeedbackCallback;
    std::shared_ptr<IConnectionFlow> Flow;
};

} // namespace qirstream
