#pragma once

#include "qirstream/flow/IConnectionFlow.h"
#include "qirstream/flow/StoredBridgeLists.h"
#include "qirstream/model/Bridge.h"
#include "qirstream/model/FeedbackMessage.h"
#include "qirstream/model/OperationResult.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace support {
class Scheduler;
}

namespace qirstream {

class AppSettings;
class BridgeSettings;
class ContactBound;
class IBridgeSearcher;
class IBridgeStorageAccessor;
class IConfigRetriever;
class IConnectionFlowFactory;
class IStream;
class QirStreamData;

// The connection procedure's state machine. Every request is queued on the factory's message
// dispatcher; all steps and completions run there, one at a time, so the members need no lock.
// Must be owned by a std::shared_ptr: queued work holds the flow weakly.
class ConnectionFlow : public IConnectionFlow, public std::enable_shared_from_this<ConnectionFlow> {
public:
    enum State : std::int32_t {
        Idle = 0,
        Loading = 1,
        Searching = 2,
        SearchingAgain = 3,
        Authorizing = 4,
        Retrieving = 5,
        Saving = 6,
        Activating = 7,
        Deactivating = 8,
    };

    struct AuthenticationProcessInfo {
        AuthenticationProcessInfo() = default;
        explicit AuthenticationProcessInfo(int position)
            : TaskId(position)
        {
        }
        int FailureCount = 0;
        int TaskId = -1;
    };

    ConnectionFlow(std::shared_ptr<IConnectionFlowFactory> factory, std::shared_ptr<IStream> stream,
                   std::shared_ptr<BridgeSettings> bridgeSettings, std::shared_ptr<AppSettings> appSettings,
                   std::shared_ptr<IBridgeStorageAccessor> storageAccessor);
    ~ConnectionFlow() override;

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
    int GetState() override;
    void DispatchFeedback(const FeedbackMessage& message) override;
    void SetFeedbackMessageCallback(const FeedbackMessageCallback& callback) override;

private:
    using Continuation = std::function<void()>;
    // Identifies one procedure; completions carry the number of the procedure that started them.
    using Generation = std::uint64_t;

    using JobQueuer = std::function<void(std::function<void()>)>;

    // Queues a job that runs only while the flow still exists.
    void QueueJob(std::function<void()> job);
    // For callbacks that run on other threads: queues a job without holding the flow there.
    JobQueuer MakeJobQueuer();

    // Requests (one job each).
    void DoLoad();
    void DoConnectToBridge();
    void DoConnectToBridgeBackground();
    void DoConnectToBridgeWithIp(const std::string& address);
    void DoConnectToNewBridge();
    void DoSetManual(std::shared_ptr<Bridge> bridge);
    void DoReset(bool activeBridgeOnly);
    void ApplyReset();
    void DoSelectGroup(const std::string& groupId);
    void DoActivate(std::shared_ptr<IStream> stream);
    void DoDeactivate(std::shared_ptr<IStream> stream);
    void DoAbort();
    void DoOnBridgeMonitorEvent(const FeedbackMessage& message);
    void DoOnCheckAnswered();
    void DoDispatchFeedback(const FeedbackMessage& message);

    // Procedure bookkeeping.
    bool StartFlow(FeedbackMessage::RequestType requestType, std::function<void()> retryJob = {});
    void FinishFlow();
    void ReportActionRequired();
    void Report(FeedbackMessage::Id id, const BridgeListPtr& bridges = nullptr);
    void ReportWithBridge(FeedbackMessage::Id id, const BridgePtr& bridge);
    void StopStreamIfStreaming();
    // Ends this application's session (telling the event-stream reader first, so that the
    // bridge's report of it is not taken for a takeover).
    void StopStream(const BridgePtr& bridge);
    void TellOwnSessionEnding();
    // The claim judgement, from this record that a full read of the bridge has just set and from
    // nothing older: every area the bridge reports active with this application as its owner, while
    // no session of this process streams to it, gets its stop; an area of another owner is never
    // sent anything (see AreaClaim).
    void ReleaseAreasLeftClaimed(const BridgePtr& read);
    // A read that finds the area of the session running here no longer active for this application
    // (stopped at the bridge without an event, taken by another, gone) ends the session as the
    // bridge's report of its end does.
    void EndSessionIfAreaLost(const BridgePtr& read);
    // The bridge is found lost: what the last read said of the areas is old.
    void ForgetAreasLeftClaimed();
    void KeepMonitorEvent(const FeedbackMessage& message);
    void ReplayDeferredWork();
    bool IsCurrent(Generation generation, State expected) const;
    BridgePtr ActiveBridge();
    BridgePtr MakeEmptyBridge() const;
    Continuation ConnectContinuation();

    // Loading and search.
    void StartLoading(Continuation continuation);
    void OnLoadCompleted(Generation generation, OperationResult result, std::shared_ptr<QirStreamData> data,
                         const Continuation& continuation);
    void StartBridgeSearch();
    void OnBridgeSearchCompleted(Generation generation, const BridgeListPtr& found);
    bool TryMigrateActiveBridge(const BridgeListPtr& found);

    // Push-link.
    void StartPushLink(const BridgeListPtr& bridges);
    void StartPushLinkForBridge(const BridgePtr& bridge);
    void PushLinkBridge(Generation generation, const BridgePtr& bridge);
    void OnPushLinkCompleted(Generation generation, const BridgePtr& bridge);
    void SchedulePushLinkRetry(Generation generation, const BridgePtr& bridge, int taskId);
    void StopPushLinkScheduler();

    // Configuration retrieval.
    bool IsContactWhileDisconnected() const;
    // The bound of a read started now: the flow's contact bound while disconnected, else none.
    std::shared_ptr<ContactBound> BoundOfContact() const;
    // Whether a failed contact, made while disconnected or not, is tried once more at the known address.
    bool ShouldRetryAtKnownAddress(bool contactWhileDisconnected);
    void StartRetrieveSmallConfig(const BridgePtr& bridge);
    static void TakeSmallAnswer(const BridgePtr& bridge, const BridgePtr& reported);
    // Asks the known address with `probed`, a record of the bridge that only the probe uses.
    void ProbeKnownAddress(const BridgePtr& probed);
    // Whether a probe started for the retry `step` still counts: its retry waits, or the search
    // that followed the retry runs.
    bool IsProbeCurrent(Generation generation, std::uint64_t step) const;
    void TakeProbeAnswer(Generation generation, const BridgePtr& probed, const BridgePtr& reported);
    void OnRetrieveSmallConfigCompleted(Generation generation, OperationResult result, const BridgePtr& bridge);
    void StartRetrieveFullConfig();
    void OnRetrieveFullConfigCompleted(Generation generation, OperationResult result, const BridgePtr& bridge);
    void OnRetrieveFailed(const BridgePtr& bridge);
    void DropConnectedEventsOf(const BridgePtr& bridge);
    void DropKeyRefusedEvents();
    // The one point where a full read of the bridge has succeeded: every contact that reaches the
    // bridge (a connect, a reconnection, a wake, the first check after any failure) ends here, and
    // the program takes its state from what the bridge said (connected, its area list, the claims).
    void OnFreshRead(const BridgePtr& bridge);
    // A monitor's finding that the bridge answered (a reconnection, or its key refused) is a contact:
    // the bridge is read afresh.
    static bool IsContact(const FeedbackMessage& message);

    // Saving, activation, deactivation.
    void StartSaving();
    void OnSavingCompleted(Generation generation, OperationResult result);
    bool IsActivationWanted() const;
    bool IsReadyForActivation();
    void StartActivating();
    void StartDeactivating();

    std::shared_ptr<IConnectionFlowFactory> Factory;
    std::shared_ptr<AppSettings> AppConfig;
    std::shared_ptr<BridgeSettings> BridgeConfig;
    std::shared_ptr<IBridgeStorageAccessor> StorageAccessor;
    std::shared_ptr<IBridgeSearcher> Searcher;
    std::shared_ptr<IConfigRetriever> SmallConfigRetriever;
    std::shared_ptr<IConfigRetriever> FullConfigRetriever;
    std::shared_ptr<IConfigRetriever> KnownAddressProbe;
    // The procedure that the full retriever's running result belongs to.
    std::shared_ptr<Generation> FullRetrievalOwner;
    // Guards the members that DispatchFeedback reads, which may run on a caller's thread.
    std::mutex FeedbackMutex;
    std::atomic<std::int32_t> CurrentState{Idle};
    FeedbackMessage::RequestType CurrentRequestType = FeedbackMessage::REQUEST_TYPE_INTERNAL;
    Generation CurrentGeneration = 0;
    std::size_t PendingAuthorizations = 0;
    // Whether the running procedure has asked its bridge at the known address again after a failed
    // contact (once per procedure).
    bool RetriedAtKnownAddress = false;
    // Identifies the running small read: only its answer counts (a probe's answer ends a retry).
    std::uint64_t SmallReadStep = 0;
    BridgeListPtr BackgroundSearchResult;
    std::shared_ptr<IStream> Stream;
    FeedbackMessageCallback FeedbackCallback;
    std::shared_ptr<QirStreamData> StreamData;
    BridgePtr ActiveBridgeSnapshot;
    // The active bridge as it was when the running full read began: what the read is told against.
    BridgePtr FreshReadBaseline;
    // The lists the bridge file holds: a save keeps them for a bridge whose lists no read filled.
    StoredBridgeLists StoredLists;
    std::map<BridgePtr, AuthenticationProcessInfo> AuthenticationProcesses;
    // Monitor events that arrived while a procedure ran, latest per id, in order of arrival.
    std::vector<FeedbackMessage> DeferredMonitorEvents;
    // Whether the application was last told that the bridge is connected (ID_BRIDGE_CONNECTED after
    // the last ID_BRIDGE_DISCONNECTED).
    std::atomic<bool> ConnectedReported{false};
    // Whether a contact (a full read, a version 1 bridge's check) has reached the bridge since the
    // load or the last loss.
    std::atomic<bool> ContactReached{false};
    // The bound of the contacts made while disconnected; it grows with each one it cuts.
    std::shared_ptr<ContactBound> Bound;
    // The bridge that refused this application's key at the last contact: until a pairing or a read
    // of it succeeds, its stored record is not taken as paired when the bridges are loaded again.
    std::string KeyRefusedBridgeId;
    // Sessions started, and how many had started when the latest refresh of the bridge was asked for.
    std::uint64_t SessionStarts = 0;
    std::uint64_t SessionStartsAtRefresh = 0;
    // The latest user request refused while an internal procedure ran.
    std::function<void()> DeferredUserRequest;
    std::unique_ptr<support::Scheduler> PushLinkScheduler;
};

} // namespace qirstream
