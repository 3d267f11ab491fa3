#pragma once

#include "qirstream/bridge/IBridgeHttpClient.h"
#include "qirstream/model/Bridge.h"
#include "qirstream/model/FeedbackMessage.h"
#include "qirstream/retrieval/EventStreamParser.h"
#include "qirstream/retrieval/GroupResourceHandlers.h"
#include "qirstream/retrieval/IConfigRetriever.h"
#include "qirstream/retrieval/IResourceHandlerHost.h"
#include "qirstream/retrieval/LightResourceHandlers.h"
#include "qirstream/retrieval/ResourceStores.h"
#include "qirstream/retrieval/StreamWatchdog.h"
#include "support/execution/SynchronousExecutor.h"
#include "support/execution/ThreadPoolExecutor.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <tuple>
#include <vector>

namespace qirstream {

// Reads a bridge's whole configuration through the version 2 resource API
// into its own copy of the bridge: the version 1 whitelist, the application
// id, then every resource type page by page, each resource to its handler;
// then it opens the bridge's event stream, whose first answer ends the run.
// From then on every event of the stream is applied to the copy, and the
// changes are reported as feedback; a stream that fails or ends reports
// ID_INVALID_EVENTING_CONNECTION so that the owner refreshes.
//
// A run is a chain: every request is sent from the handling of the previous
// answer, all on the thread that delivers HTTP answers. Its result arrives
// exactly once; a failure anywhere ends the run and sends nothing more.
// Always owned by a shared pointer.
class BridgeConfigRetriever : public IConfigRetriever,
                              public std::enable_shared_from_this<BridgeConfigRetriever>,
                              private IResourceHandlerHost {
public:
    using ResourceHandler = std::function<void(support::JSONNode&)>;
    using HandlerTable = std::vector<std::tuple<std::string, ResourceHandler>>;

    BridgeConfigRetriever(std::shared_ptr<IBridgeHttpClient> httpClient, bool activationOverride);
    ~BridgeConfigRetriever() override;

    bool Execute(std::shared_ptr<Bridge> bridge, ResultCallback resultCallback,
                 FeedbackCallback feedbackCallback) override;
    void OnFeedbackMessage(const FeedbackMessage& message) override;
    void OnOwnSessionEnding() override;
    bool SupportsEventing() override;
    void Refresh(ResultCallback resultCallback) override;
    void SetContactBound(std::shared_ptr<ContactBound> bound) override;

    // Most requests of one resource type's pages before the run gives up.
    static constexpr int MaxPagesPerResource = 1000;
    // How long a new event stream may stay silent before the run fails.
    static constexpr std::chrono::milliseconds StreamStartLimit{5000};
    // A bridge that closes idle event streams would make every report of a closed stream (and
    // the refresh it causes) follow at once on the last: such reports are this far apart.
    static constexpr std::chrono::milliseconds StreamClosedReportInterval{5000};

private:
    using Continuation = std::function<void()>;

    bool AcquireExecuteLock();
    bool DoExecute(std::shared_ptr<Bridge> bridge, ResultCallback resultCallback, FeedbackCallback feedbackCallback);
    void UpdateWhitelist(Continuation continuation);
    void OnWhitelist(const support::HttpRequestError& error, const support::IHttpResponse& response,
                     const Continuation& continuation);
    void GetApplicationId(Continuation continuation);
    void OnApplicationId(const support::HttpRequestError& error, const support::IHttpResponse& response,
                         const Continuation& continuation);
    void StartRetrieveResources();
    void GetResource(const std::string& suffix);
    void OnResource(const support::HttpRequestError& error, const support::IHttpResponse& response);
    void OnGetResource();
    void RestoreSelectedGroup();
    void ListenToEvents();
    void OnEventStream(const support::HttpRequestError& error, const support::IHttpResponse& response, unsigned stream);
    // Decides under the stream lock whether this report opens the stream; false when a time-out came first.
    bool OpenStream(unsigned stream, bool& first);
    void OnStreamOpened();
    void OnStreamFailed(const support::HttpRequestError& error, const support::IHttpResponse& response, bool opened,
                        unsigned stream, bool reportNow = true);
    void OnStreamRejected(const support::IHttpResponse& response, unsigned stream);
    void OnStreamClosedByBridge(const support::IHttpResponse& response, unsigned stream);
    void OnStreamStartTimeout(unsigned stream);
    // Ends the stream `stream` (when it is still the current one) so that none of its reports counts any more.
    void DropStream(unsigned stream);
    void StartWatchdog(unsigned stream);
    void StopWatchdog();
    void ParseEventResponseAndExecuteCallback(const std::string& piece);
    bool ParseJsonEvent(support::JSONNode& events);
    void RequestOwnerWhitelist(const std::string& applicationId, const std::string& groupId);
    void OnOwnerWhitelist(const support::HttpRequestError& error, const support::IHttpResponse& response,
                          const std::string& applicationId, const std::string& groupId);
    void FinishExecute(OperationResult result, bool release);
    bool CheckResponse(const support::HttpRequestError& error, const support::IHttpResponse& response);
    GroupPtr FindGroupById(const std::string& id) const;
    GroupPtr FindGroupByName(const std::string& name) const;
    // True when it dropped a stream that had not opened yet.
    bool StopEventing(bool takeExecuteLock);
    void EndEventing();
    // Sends a request of the run; a request the client refuses ends the run.
    bool Send(const std::string& url, IBridgeHttpClient::ResponseCallback callback);
    // Called with the feedback lock held.
    void DispatchFeedback();
    // Sends a report at once, on the calling thread.
    void Report(FeedbackMessage::Id feedbackId);

    void AddDevice(support::JSONNode& element) { LightHandlers.AddDevice(element); }
    void AddZigbeeConnectivity(support::JSONNode& element) { LightHandlers.AddZigbeeConnectivity(element); }
    void AddEntertainment(support::JSONNode& element) { LightHandlers.AddEntertainment(element); }
    void AddBridge(support::JSONNode& element) { LightHandlers.AddBridge(element); }
    void AddLight(support::JSONNode& element) { LightHandlers.AddLight(element); }
    void AddZone(support::JSONNode& element) { GroupHandlers.AddZone(element); }
    void AddEntertainmentConfiguration(support::JSONNode& element)
    {
        GroupHandlers.AddEntertainmentConfiguration(element);
    }
    void AddScene(support::JSONNode& element) { GroupHandlers.AddScene(element); }

    // IResourceHandlerHost
    std::shared_ptr<Bridge> GetBridge() const override { return RetrievedBridge.Load(); }
    bool IsFeedbackEnabled() const override { return LiveUpdate; }
    void SendFeedback(FeedbackMessage::Id feedbackId) override;
    void QueueFeedback(FeedbackMessage::Id feedbackId) override;
    std::string GetOwnerName(const std::string& applicationId, const std::string& groupId) override;

    std::shared_ptr<IBridgeHttpClient> HttpClient;
    bool ActivationOverride;
    std::mutex CallbackMutex;
    ResultCallback Result;
    FeedbackCallback Feedback;
    std::atomic<bool> Active{false};
    std::atomic<bool> Refreshing{false};
    std::atomic<bool> Busy{false};
    std::atomic<bool> LiveUpdate{false};
    std::atomic<bool> ReportReconnect{false};
    std::atomic<bool> NoActivationRunning{true};
    // Set when this application ends its session, until the next one is active: the end of
    // streaming the events show meanwhile is that one, not a takeover.
    std::atomic<bool> OwnSessionEnding{false};
    // The bound the next Execute's run takes, and the running run's (null: the requests' own).
    SharedField<std::shared_ptr<ContactBound>> NextBound;
    SharedField<std::shared_ptr<ContactBound>> RunBound;
    std::string StoredResponse;
    // Replaced by a run on the connection flow's thread while the answer thread and the feedback
    // dispatch use it.
    SharedField<std::shared_ptr<Bridge>> RetrievedBridge;
    // The stores and the lists of the retrieved bridge are changed by the run's answers, the event
    // stream and the owner lookup, each on the thread of its own request, and the stores are
    // cleared by a new run: one at a time. Recursive: a handler's owner lookup may be answered on
    // the asking thread. The bridge's own lock of its lists (Bridge::LockLists) is taken with it
    // wherever the lists change: the stream's starter changes them too.
    std::recursive_mutex ModelMutex;
    ResourceStores Stores;
    LightResourceHandlers LightHandlers;
    GroupResourceHandlers GroupHandlers;
    HandlerTable Handlers;
    HandlerTable::iterator CurrentHandler;
    int PagesOfCurrentHandler = 0;
    std::string SelectedGroupName;
    std::mutex StreamMutex;
    int EventRequestId = -1;
    unsigned StreamGeneration = 0;
    bool StreamOpen = false;
    bool StreamTimedOut = false;
    // Touched only on the thread that delivers the stream's reports.
    EventStreamParser EventParser;
    // While a message of the stream is applied: the reports it caused, each once, in order.
    std::vector<FeedbackMessage::Id>* MessageReports = nullptr;
    std::mutex WatchdogMutex;
    std::unique_ptr<StreamWatchdog> Watchdog;
    // Stopped watchdogs whose thread may still be finishing.
    std::vector<std::unique_ptr<StreamWatchdog>> RetiredWatchdogs;
    // A whitelist request for an unknown owner is outstanding.
    std::atomic<bool> OwnerLookupPending{false};
    std::mutex FeedbackMutex;
    std::map<FeedbackMessage::Id, bool> PendingFeedback;
    std::chrono::steady_clock::time_point LastQueued;
    // When the last report of a stream that the bridge closed went out, or is due.
    std::chrono::steady_clock::time_point StreamClosedReport;
    bool DispatchScheduled = false;
    // Read and dropped under FeedbackMutex: null once destruction has begun.
    std::unique_ptr<support::SynchronousExecutor> FeedbackExecutor;
    // The listen job holds the retriever while it runs, so destruction never waits for it.
    std::unique_ptr<support::ThreadPoolExecutor> ListenExecutor;
};

} // namespace qirstream
