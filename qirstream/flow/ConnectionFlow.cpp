#include "qirstream/flow/ConnectionFlow.h"

#include "qirstream/bridge/AreaClaim.h"
#include "qirstream/bridge/ContactBound.h"
#include "qirstream/bridge/IBridgeAuthenticator.h"
#include "qirstream/bridge/IBridgeSearcher.h"
#include "qirstream/bridge/IBridgeStorageAccessor.h"
#include "qirstream/flow/BridgeStreamingChecker.h"
#include "qirstream/flow/IConnectionFlowFactory.h"
#include "qirstream/flow/IMessageDispatcher.h"
#include "qirstream/model/AppSettings.h"
#include "qirstream/model/BridgeAddress.h"
#include "qirstream/model/BridgeSettings.h"
#include "qirstream/model/QirStreamData.h"
#include "qirstream/retrieval/IConfigRetriever.h"
#include "qirstream/transport/IStream.h"
#include "support/execution/Factory.h"
#include "support/execution/Scheduler.h"
#include "support/execution/SchedulerTask.h"
#include "support/log/Log.h"

#include <algorithm>
#include <chrono>
#include <utility>

namespace qirstream {

namespace {

constexpr unsigned int PushLinkTickMs = 250;
constexpr std::uint32_t PushLinkRetryMs = 1000;
constexpr int MaxPushLinkFailures = 3;
// A probe of the known address that failed sooner than this was refused rather than held.
constexpr std::chrono::seconds MinimumProbeSpan{5};

using SchedulerFactory = support::Factory<std::unique_ptr<support::Scheduler>(unsigned int)>;

FeedbackMessage::Id ReasonForStatus(BridgeStatus status)
{
    switch (status) {
    case BRIDGE_EMPTY:
    case BRIDGE_UNIDENTIFIED:
        return FeedbackMessage::ID_NO_BRIDGE_FOUND;
    case BRIDGE_INVALID_MODEL:
        return FeedbackMessage::ID_INVALID_MODEL;
    case BRIDGE_NOT_AUTHENTICATED:
    case BRIDGE_NOT_CONNECTED:
        return FeedbackMessage::ID_BRIDGE_NOT_FOUND;
    case BRIDGE_INVALID_VERSION:
        return FeedbackMessage::ID_INVALID_VERSION;
    case BRIDGE_NO_GROUP_AVAILABLE:
        return FeedbackMessage::ID_NO_GROUP_AVAILABLE;
    case BRIDGE_INVALID_GROUP_SELECTED:
        return FeedbackMessage::ID_SELECT_GROUP;
    case BRIDGE_BUSY:
        return FeedbackMessage::ID_BRIDGE_BUSY;
    default:
        return FeedbackMessage::ID_INTERNAL_ERROR;
    }
}

// Reachable bridges only, the first of each address.
BridgeListPtr FilterSearchResult(const BridgeListPtr& found)
{
    auto filtered = std::make_shared<BridgeList>();
    if (!found) {
        return filtered;
    }
    for (const BridgePtr& bridge : *found) {
        if (!bridge || !bridge->IsValidIp()) {
            continue;
        }
        const bool known = std::any_of(filtered->begin(), filtered->end(), [&](const BridgePtr& kept) {
            return kept->GetIpAddress() == bridge->GetIpAddress();
        });
        if (!known) {
            filtered->push_back(bridge);
        }
    }
    return filtered;
}

// What a fresh read tells the application besides the connection: what the bridge holds.
bool IsListChange(FeedbackMessage::Id change)
{
    return change == FeedbackMessage::ID_BRIDGE_CHANGED || change == FeedbackMessage::ID_GROUPLIST_UPDATED ||
           change == FeedbackMessage::ID_LIGHTS_UPDATED || change == FeedbackMessage::ID_GROUP_LIGHTSTATE_UPDATED;
}

bool IsAcceptableAddress(const std::string& address)
{
    return BridgeAddress::UrlAuthority(address, "").has_value();
}

} // namespace

ConnectionFlow::ConnectionFlow(std::shared_ptr<IConnectionFlowFactory> factory, std::shared_ptr<IStream> stream,
                               std::shared_ptr<BridgeSettings> bridgeSettings, std::shared_ptr<AppSettings> appSettings,
                               std::shared_ptr<IBridgeStorageAccessor> storageAccessor)
    : Factory(std::move(factory))
    , AppConfig(std::move(appSettings))
    , BridgeConfig(std::move(bridgeSettings))
    , StorageAccessor(std::move(storageAccessor))
    , BackgroundSearchResult(std::make_shared<BridgeList>())
    , Stream(std::move(stream))
    , StreamData(std::make_shared<QirStreamData>(BridgeConfig))
    , ActiveBridgeSnapshot(std::make_shared<Bridge>(BridgeConfig))
    , Bound(std::make_shared<ContactBound>())
    , PushLinkScheduler(SchedulerFactory::create(PushLinkTickMs))
{
    StreamData->Clear();
}

ConnectionFlow::~ConnectionFlow() = default;

// ---------------------------------------------------------------------------------------------
// Requests: each only queues its job.

void ConnectionFlow::LoadBridge()
{
    QueueJob([this] { DoLoad(); });
}

void ConnectionFlow::ConnectToBridge()
{
    QueueJob([this] { DoConnectToBridge(); });
}

void ConnectionFlow::ConnectToBridgeBackground()
{
    QueueJob([this] { DoConnectToBridgeBackground(); });
}

void ConnectionFlow::ConnectToBridgeWithIp(const std::string& address)
{
    QueueJob([this, address] { DoConnectToBridgeWithIp(address); });
}

void ConnectionFlow::ConnectToNewBridge()
{
    QueueJob([this] { DoConnectToNewBridge(); });
}

void ConnectionFlow::SetManualBridge(std::shared_ptr<Bridge> bridge)
{
    QueueJob([this, bridge] { DoSetManual(bridge); });
}

void ConnectionFlow::ResetBridge()
{
    QueueJob([this] { DoReset(true); });
}

void ConnectionFlow::ResetAll()
{
    QueueJob([this] { DoReset(false); });
}

void ConnectionFlow::SelectGroup(std::string groupId)
{
    QueueJob([this, groupId] { DoSelectGroup(groupId); });
}

void ConnectionFlow::Activate(std::shared_ptr<IStream> stream)
{
    QueueJob([this, stream] { DoActivate(stream); });
}

void ConnectionFlow::Deactivate(std::shared_ptr<IStream> stream)
{
    QueueJob([this, stream] { DoDeactivate(stream); });
}

void ConnectionFlow::Abort()
{
    QueueJob([this] { DoAbort(); });
}

void ConnectionFlow::OnBridgeMonitorEvent(const FeedbackMessage& message)
{
    QueueJob([this, message] { DoOnBridgeMonitorEvent(message); });
}

void ConnectionFlow::OnCheckAnswered()
{
    QueueJob([this] { DoOnCheckAnswered(); });
}

int ConnectionFlow::GetState()
{
    return CurrentState.load();
}

void ConnectionFlow::DispatchFeedback(const FeedbackMessage& message)
{
    FeedbackMessageCallback callback;
    std::shared_ptr<IConfigRetriever> retriever;
    {
        std::lock_guard<std::mutex> lock(FeedbackMutex);
        callback = FeedbackCallback;
        retriever = FullConfigRetriever;
    }
    if (message.GetId() == FeedbackMessage::ID_BRIDGE_CONNECTED) {
        ConnectedReported = true;
    } else if (message.GetId() == FeedbackMessage::ID_BRIDGE_DISCONNECTED) {
        ConnectedReported = false;
        ContactReached = false;
    }
    if (callback) {
        callback(message);
    }
    if (retriever) {
        retriever->OnFeedbackMessage(message);
    }
}

void ConnectionFlow::SetFeedbackMessageCallback(const FeedbackMessageCallback& callback)
{
    std::lock_guard<std::mutex> lock(FeedbackMutex);
    FeedbackCallback = callback;
}

void ConnectionFlow::QueueJob(std::function<void()> job)
{
    MakeJobQueuer()(std::move(job));
}

ConnectionFlow::JobQueuer ConnectionFlow::MakeJobQueuer()
{
    std::shared_ptr<IMessageDispatcher> dispatcher = Factory->GetMessageDispatcher();
    std::weak_ptr<ConnectionFlow> weak = weak_from_this();
    return [dispatcher, weak](std::function<void()> job) {
        dispatcher->Queue([weak, job = std::move(job)] {
            if (auto self = weak.lock()) {
                job();
            }
        });
    };
}

// ---------------------------------------------------------------------------------------------
// Request jobs.

void ConnectionFlow::DoLoad()
{
    if (!StartFlow(FeedbackMessage::REQUEST_TYPE_LOAD_BRIDGE, [this] { DoLoad(); })) {
        return;
    }
    // What the stored record says is connected has not been reached yet.
    ContactReached = false;
    StartLoading([this] { FinishFlow(); });
}

ConnectionFlow::Continuation ConnectionFlow::ConnectContinuation()
{
    return [this] {
        BridgePtr active = ActiveBridge();
        if (active->IsEmpty()) {
            StartBridgeSearch();
        } else {
            StartRetrieveSmallConfig(active);
        }
    };
}

void ConnectionFlow::DoConnectToBridge()
{
    if (!StartFlow(FeedbackMessage::REQUEST_TYPE_CONNECT, [this] { DoConnectToBridge(); })) {
        return;
    }
    if (BackgroundSearchResult->empty()) {
        StartLoading(ConnectContinuation());
        return;
    }
    BridgeListPtr found = std::move(BackgroundSearchResult);
    BackgroundSearchResult = std::make_shared<BridgeList>();
    StartPushLink(found);
}

void ConnectionFlow::DoConnectToBridgeBackground()
{
    if (!StartFlow(FeedbackMessage::REQUEST_TYPE_CONNECT_BACKGROUND, [this] { DoConnectToBridgeBackground(); })) {
        return;
    }
    StartLoading(ConnectContinuation());
}

void ConnectionFlow::DoConnectToBridgeWithIp(const std::string& address)
{
    if (!StartFlow(FeedbackMessage::REQUEST_TYPE_CONNECT_IP, [this, address] { DoConnectToBridgeWithIp(address); })) {
        return;
    }
    BridgePtr bridge = MakeEmptyBridge();
    bridge->SetAddress(address);
    // The address goes into request URLs that carry the application key: anything but an IP
    // literal with an optional port fails like an address that does not answer, without a request.
    const bool acceptable = IsAcceptableAddress(address);
    bridge->SetIsValidIp(acceptable);
    StartLoading([this, bridge, acceptable] {
        if (acceptable) {
            StartRetrieveSmallConfig(bridge);
            return;
        }
        CurrentState = Retrieving;
        Report(FeedbackMessage::ID_START_RETRIEVING_SMALL);
        OnRetrieveFailed(bridge);
    });
}

void ConnectionFlow::DoConnectToNewBridge()
{
    if (!StartFlow(FeedbackMessage::REQUEST_TYPE_CONNECT_NEW, [this] { DoConnectToNewBridge(); })) {
        return;
    }
    StopStreamIfStreaming();
    StreamData->SetActiveBridge(MakeEmptyBridge());
    StartLoading([this] { StartBridgeSearch(); });
}

void ConnectionFlow::DoSetManual(std::shared_ptr<Bridge> bridge)
{
    if (!StartFlow(FeedbackMessage::REQUEST_TYPE_SET_MANUAL_BRIDGE, [this, bridge] { DoSetManual(bridge); })) {
        return;
    }
    StopStreamIfStreaming();
    BridgePtr target = bridge ? bridge : MakeEmptyBridge();
    target->SetIsValidIp(true);
    target->SetIsAuthorized(true);
    StartLoading([this, target] { StartRetrieveSmallConfig(target); });
}

void ConnectionFlow::DoReset(bool activeBridgeOnly)
{
    const auto type =
        activeBridgeOnly ? FeedbackMessage::REQUEST_TYPE_RESET_BRIDGE : FeedbackMessage::REQUEST_TYPE_RESET_ALL;
    if (!StartFlow(type, [this, activeBridgeOnly] { DoReset(activeBridgeOnly); })) {
        return;
    }
    StopStreamIfStreaming();
    ApplyReset();
}

void ConnectionFlow::ApplyReset()
{
    if (CurrentRequestType == FeedbackMessage::REQUEST_TYPE_RESET_BRIDGE) {
        StreamData->ResetActiveBridge();
    }
    if (CurrentRequestType == FeedbackMessage::REQUEST_TYPE_RESET_ALL) {
        StreamData->Clear();
    }
    Report(FeedbackMessage::ID_DONE_RESET);
    StartSaving();
}

void ConnectionFlow::DoSelectGroup(const std::string& groupId)
{
    if (!StartFlow(FeedbackMessage::REQUEST_TYPE_SELECT, [this, groupId] { DoSelectGroup(groupId); })) {
        return;
    }
    BridgePtr active = ActiveBridge();
    const bool selected = active->SelectGroup(groupId);
    if (!active->IsSelectedGroupFound()) {
        ReportActionRequired();
    }
    if (selected) {
        StartSaving();
    } else {
        FinishFlow();
    }
}

void ConnectionFlow::DoActivate(std::shared_ptr<IStream> stream)
{
    // The stream is replaced here, on the worker, so that no running step sees it change.
    if (stream) {
        Stream = std::move(stream);
    }
    if (!StartFlow(FeedbackMessage::REQUEST_TYPE_ACTIVATE, [this] { DoActivate(nullptr); })) {
        return;
    }
    StartRetrieveFullConfig();
}

void ConnectionFlow::DoDeactivate(std::shared_ptr<IStream> stream)
{
    if (stream) {
        Stream = std::move(stream);
    }
    if (!StartFlow(FeedbackMessage::REQUEST_TYPE_DEACTIVATE, [this] { DoDeactivate(nullptr); })) {
        return;
    }
    StartDeactivating();
}

void ConnectionFlow::DoAbort()
{
    const State state = static_cast<State>(CurrentState.load());
    if (state == Idle) {
        return;
    }
    if ((state == Searching || state == SearchingAgain) && Searcher) {
        Searcher->Abort();
    }
    if (state == Authorizing) {
        PendingAuthorizations = 0;
        StopPushLinkScheduler();
        // The pairing is given up: a refusal of the key kept meanwhile would only start it again.
        DropKeyRefusedEvents();
    }
    // Only a user's procedure keeps a record to go back to. An internal one keeps what the bridge
    // said: a key it refused stays refused, and the connection checks stop asking with it.
    if (CurrentRequestType != FeedbackMessage::REQUEST_TYPE_INTERNAL) {
        StreamData->SetActiveBridge(ActiveBridgeSnapshot);
    }
    Report(FeedbackMessage::ID_DONE_ABORTED);
    FinishFlow();
}

bool ConnectionFlow::IsContact(const FeedbackMessage& message)
{
    const BridgePtr& bridge = message.GetBridge();
    if (!bridge || !bridge->IsVornV2()) {
        return false;
    }
    return message.GetId() == FeedbackMessage::ID_BRIDGE_CONNECTED ||
           (message.GetId() == FeedbackMessage::ID_BRIDGE_NOT_FOUND && bridge->IsValidIp() &&
            !bridge->IsAuthorized());
}

void ConnectionFlow::DoOnBridgeMonitorEvent(const FeedbackMessage& message)
{
    const FeedbackMessage::Id id = message.GetId();
    const BridgePtr& bridge = message.GetBridge();
    const bool contact = IsContact(message);
    if (id == FeedbackMessage::ID_BRIDGE_DISCONNECTED) {
        ContactReached = false;
        ForgetAreasLeftClaimed();
    }
    if (!StartFlow(FeedbackMessage::REQUEST_TYPE_INTERNAL)) {
        if (contact && id == FeedbackMessage::ID_BRIDGE_CONNECTED) {
            DispatchFeedback(message);
        }
        // Neither the monitor nor the retriever repeats an event: keep it for the end of the procedure.
        KeepMonitorEvent(message);
        return;
    }
    if (bridge) {
        StreamData->SetActiveBridge(bridge);
    }
    if (id == FeedbackMessage::ID_GROUPLIST_UPDATED && Stream) {
        Stream->StopStartsCarriedOutAfterGivingUp(ActiveBridge());
    }
    if (id == FeedbackMessage::ID_STREAMING_DISCONNECTED && Stream) {
        StopStream(ActiveBridge());
    }
    if (id == FeedbackMessage::ID_BRIDGE_CONNECTED && !contact) {
        // A version 1 bridge's check has just read it in full: the record is fresh.
        ContactReached = true;
        Bound->Reset();
        ReleaseAreasLeftClaimed(ActiveBridge());
    }
    if (contact) {
        // The check that reached the bridge is an answer of this contact.
        Bound->TakeAnswer();
        StartRetrieveFullConfig();
        return;
    }
    if (id == FeedbackMessage::ID_INVALID_EVENTING_CONNECTION && FullConfigRetriever) {
        SessionStartsAtRefresh = SessionStarts;
        JobQueuer queue = MakeJobQueuer();
        FullConfigRetriever->Refresh([queue, this](OperationResult result, std::shared_ptr<Bridge> refreshed) {
            if (result == OPERATION_SUCCESS) {
                return;
            }
            FeedbackMessage trigger(FeedbackMessage::REQUEST_TYPE_INTERNAL,
                                    FeedbackMessage::ID_TRIGGER_BRIDGE_DISCONNECT, refreshed);
            queue([this, trigger] { DoDispatchFeedback(trigger); });
        });
    }
    if (id == FeedbackMessage::ID_BRIDGE_REFRESHED) {
        // A read begun before the session started may not show it yet.
        if (SessionStarts == SessionStartsAtRefresh) {
            EndSessionIfAreaLost(ActiveBridge());
        }
        StartSaving();
        return;
    }
    DispatchFeedback(message);
    FinishFlow();
}

// While the bridge answers, a stop it refused is sent again at each check, until one goes through or
// the area is no longer this application's; a procedure running now reads the bridge itself.
void ConnectionFlow::DoOnCheckAnswered()
{
    const auto claim = Stream ? Stream->GetAreaClaim() : nullptr;
    if (!claim || !claim->HasLeftClaimed() || !StartFlow(FeedbackMessage::REQUEST_TYPE_INTERNAL)) {
        return;
    }
    Stream->ReleaseAreasStillLeftClaimed(ActiveBridge());
    FinishFlow();
}

void ConnectionFlow::DoDispatchFeedback(const FeedbackMessage& message)
{
    DispatchFeedback(message);
}

// ---------------------------------------------------------------------------------------------
// Procedure bookkeeping.

bool ConnectionFlow::StartFlow(FeedbackMessage::RequestType requestType, std::function<void()> retryJob)
{
    if (CurrentState != Idle) {
        // An internal procedure ends without ID_USERPROCEDURE_FINISHED, so a caller waiting for its
        // request would never wake: admit the latest such request once the procedure is over.
        if (CurrentRequestType == FeedbackMessage::REQUEST_TYPE_INTERNAL &&
            requestType != FeedbackMessage::REQUEST_TYPE_INTERNAL && retryJob) {
            DeferredUserRequest = std::move(retryJob);
        }
        return false;
    }
    ++CurrentGeneration;
    CurrentRequestType = requestType;
    RetriedAtKnownAddress = false;
    if (requestType != FeedbackMessage::REQUEST_TYPE_INTERNAL) {
        Report(FeedbackMessage::ID_USERPROCEDURE_STARTED);
        ActiveBridgeSnapshot = ActiveBridge()->Clone();
    }
    return true;
}

void ConnectionFlow::FinishFlow()
{
    CurrentState = Idle;
    if (CurrentRequestType != FeedbackMessage::REQUEST_TYPE_INTERNAL) {
        for (FeedbackMessage::Id change :
             BridgeStreamingChecker::CompareBridges(ActiveBridgeSnapshot, ActiveBridge())) {
            Report(change);
        }
        Report(FeedbackMessage::ID_USERPROCEDURE_FINISHED);
    }
    CurrentRequestType = FeedbackMessage::REQUEST_TYPE_INTERNAL;
    ReplayDeferredWork();
}

void ConnectionFlow::ReportActionRequired()
{
    Report(FeedbackMessage::ID_DONE_ACTION_REQUIRED);
    Report(ReasonForStatus(ActiveBridge()->GetStatus()));
}

void ConnectionFlow::Report(FeedbackMessage::Id id, const BridgeListPtr& bridges)
{
    if (bridges) {
        DispatchFeedback(FeedbackMessage(CurrentRequestType, id, ActiveBridge(), bridges));
    } else {
        DispatchFeedback(FeedbackMessage(CurrentRequestType, id, ActiveBridge()));
    }
}

void ConnectionFlow::ReportWithBridge(FeedbackMessage::Id id, const BridgePtr& bridge)
{
    DispatchFeedback(FeedbackMessage(CurrentRequestType, id, bridge));
}

void ConnectionFlow::StopStreamIfStreaming()
{
    BridgePtr active = ActiveBridge();
    if (Stream && active->IsStreaming()) {
        StopStream(active);
    }
}

void ConnectionFlow::StopStream(const BridgePtr& bridge)
{
    TellOwnSessionEnding();
    Stream->Stop(bridge);
}

void ConnectionFlow::TellOwnSessionEnding()
{
    std::shared_ptr<IConfigRetriever> retriever;
    {
        std::lock_guard<std::mutex> lock(FeedbackMutex);
        retriever = FullConfigRetriever;
    }
    if (retriever) {
        retriever->OnOwnSessionEnding();
    }
}

void ConnectionFlow::ReleaseAreasLeftClaimed(const BridgePtr& read)
{
    if (!Stream) {
        return;
    }
    const auto left = Stream->AreasLeftClaimed(*read);
    if (std::find(left.begin(), left.end(), read->GetSelectedGroup()) != left.end()) {
        // The bridge's report that the selected area has ended is not a takeover.
        TellOwnSessionEnding();
    }
    Stream->ReleaseAreasLeftClaimed(read, left);
}

void ConnectionFlow::EndSessionIfAreaLost(const BridgePtr& read)
{
    if (!Stream || !Stream->EndSessionIfAreaLostIn(*read)) {
        return;
    }
    support::log::Log::instance << support::log::Component::Stream << support::log::Level::Warning
                                << "The bridge no longer streams the session's entertainment area for this "
                                   "application: the session ends"
                                << support::log::endl;
    DispatchFeedback(
        FeedbackMessage(FeedbackMessage::REQUEST_TYPE_INTERNAL, FeedbackMessage::ID_STREAMING_DISCONNECTED, read));
}

void ConnectionFlow::ForgetAreasLeftClaimed()
{
    if (const auto claim = Stream ? Stream->GetAreaClaim() : nullptr) {
        claim->ForgetLeftClaimed();
    }
}

void ConnectionFlow::KeepMonitorEvent(const FeedbackMessage& message)
{
    auto sameId = [&](const FeedbackMessage& kept) { return kept.GetId() == message.GetId(); };
    DeferredMonitorEvents.erase(std::remove_if(DeferredMonitorEvents.begin(), DeferredMonitorEvents.end(), sameId),
                                DeferredMonitorEvents.end());
    DeferredMonitorEvents.push_back(message);
}

void ConnectionFlow::DropConnectedEventsOf(const BridgePtr& bridge)
{
    auto sameBridgeConnected = [&](const FeedbackMessage& kept) {
        return IsContact(kept) && kept.GetBridge()->GetId() == bridge->GetId();
    };
    DeferredMonitorEvents.erase(
        std::remove_if(DeferredMonitorEvents.begin(), DeferredMonitorEvents.end(), sameBridgeConnected),
        DeferredMonitorEvents.end());
}

void ConnectionFlow::DropKeyRefusedEvents()
{
    auto keyRefused = [](const FeedbackMessage& kept) {
        return IsContact(kept) && kept.GetId() == FeedbackMessage::ID_BRIDGE_NOT_FOUND;
    };
    DeferredMonitorEvents.erase(std::remove_if(DeferredMonitorEvents.begin(), DeferredMonitorEvents.end(), keyRefused),
                                DeferredMonitorEvents.end());
}

void ConnectionFlow::ReplayDeferredWork()
{
    std::vector<FeedbackMessage> events = std::move(DeferredMonitorEvents);
    DeferredMonitorEvents.clear();
    for (const FeedbackMessage& event : events) {
        QueueJob([this, event] { DoOnBridgeMonitorEvent(event); });
    }
    if (DeferredUserRequest) {
        std::function<void()> request = std::move(DeferredUserRequest);
        DeferredUserRequest = nullptr;
        QueueJob(std::move(request));
    }
}

bool ConnectionFlow::IsCurrent(Generation generation, State expected) const
{
    return generation == CurrentGeneration && CurrentState == expected;
}

BridgePtr ConnectionFlow::ActiveBridge()
{
    return StreamData->GetActiveBridge();
}

BridgePtr ConnectionFlow::MakeEmptyBridge() const
{
    return std::make_shared<Bridge>(BridgeConfig);
}

// ---------------------------------------------------------------------------------------------
// Loading and bridge search.

void ConnectionFlow::StartLoading(Continuation continuation)
{
    Report(FeedbackMessage::ID_START_LOADING);
    CurrentState = Loading;
    const Generation generation = CurrentGeneration;
    JobQueuer queue = MakeJobQueuer();
    StorageAccessor->Load(
        [queue, this, generation, continuation](OperationResult result, std::shared_ptr<QirStreamData> data) {
            queue([this, generation, result, data, continuation] {
                OnLoadCompleted(generation, result, data, continuation);
            });
        });
}

void ConnectionFlow::OnLoadCompleted(Generation generation, OperationResult result, std::shared_ptr<QirStreamData> data,
                                     const Continuation& continuation)
{
    if (!IsCurrent(generation, Loading)) {
        return;
    }
    if (!data) {
        data = std::make_shared<QirStreamData>(BridgeConfig);
        result = OPERATION_FAILED;
    }
    StreamData = std::move(data);
    const BridgeListPtr stored = StreamData->GetValidBridges();
    for (const BridgePtr& bridge : *stored) {
        if (!KeyRefusedBridgeId.empty() && bridge->GetId() == KeyRefusedBridgeId) {
            bridge->SetIsAuthorized(false);
        }
    }
    if (result == OPERATION_FAILED_DAMAGED_DATA_KEPT) {
        Report(FeedbackMessage::ID_STORED_BRIDGES_DAMAGED);
    }
    if (result != OPERATION_SUCCESS) {
        Report(FeedbackMessage::ID_FINISH_LOADING_NO_BRIDGE_CONFIGURED);
        ActiveBridge()->Clear();
    } else {
        Report(FeedbackMessage::ID_FINISH_LOADING_BRIDGE_CONFIGURED, StreamData->GetValidBridges());
    }
    StoredLists.Remember(*StreamData);
    continuation();
}

void ConnectionFlow::StartBridgeSearch()
{
    Report(FeedbackMessage::ID_START_SEARCHING);
    const bool useIpScan = CurrentState == Searching;
    CurrentState = useIpScan ? SearchingAgain : Searching;
    Searcher = Factory->CreateSearcher();
    const Generation generation = CurrentGeneration;
    JobQueuer queue = MakeJobQueuer();
    Searcher->SearchNew(useIpScan, [queue, this, generation](std::shared_ptr<BridgeList> found) {
        queue([this, generation, found] { OnBridgeSearchCompleted(generation, found); });
    });
}

void ConnectionFlow::OnBridgeSearchCompleted(Generation generation, const BridgeListPtr& found)
{
    if (!IsCurrent(generation, Searching) && !IsCurrent(generation, SearchingAgain)) {
        return;
    }
    Searcher.reset();
    const BridgeListPtr bridges = FilterSearchResult(found);
    const bool background = CurrentRequestType == FeedbackMessage::REQUEST_TYPE_CONNECT_BACKGROUND;

    if (bridges->empty()) {
        Report(FeedbackMessage::ID_FINISH_SEARCHING_NO_BRIDGES_FOUND);
        if (background) {
            Report(FeedbackMessage::ID_DONE_NO_BRIDGE_FOUND);
            FinishFlow();
        } else if (CurrentState == Searching) {
            StartBridgeSearch();
        } else {
            ReportActionRequired();
            StartSaving();
        }
        return;
    }

    const bool anyValidModel =
        std::any_of(bridges->begin(), bridges->end(), [](const BridgePtr& bridge) { return bridge->IsValidModel(); });
    if (!anyValidModel) {
        Report(FeedbackMessage::ID_FINISH_SEARCHING_INVALID_BRIDGES_FOUND);
        if (!background) {
            StartPushLink(bridges);
        } else if (ActiveBridge()->IsEmpty()) {
            Report(FeedbackMessage::ID_DONE_NO_BRIDGE_FOUND);
            FinishFlow();
        } else {
            ReportActionRequired();
            StartSaving();
        }
        return;
    }

    Report(FeedbackMessage::ID_FINISH_SEARCH_BRIDGES_FOUND, bridges);
    if (TryMigrateActiveBridge(bridges)) {
        return;
    }
    BridgePtr active = ActiveBridge();
    if (active->IsValidIp() && !active->IsAuthorized() && active->IsFactoryNew() && active->GetGeneration() == 2) {
        StartPushLinkForBridge(active);
        return;
    }
    if (CurrentRequestType != FeedbackMessage::REQUEST_TYPE_CONNECT_NEW && StreamData->UpdateFromSearch(bridges)) {
        StartRetrieveSmallConfig(ActiveBridge());
        return;
    }
    if (background) {
        Report(FeedbackMessage::ID_DONE_BRIDGE_FOUND, bridges);
        BackgroundSearchResult = bridges;
        FinishFlow();
        return;
    }
    StartPushLink(bridges);
}

bool ConnectionFlow::TryMigrateActiveBridge(const BridgeListPtr& found)
{
    if (CurrentRequestType == FeedbackMessage::REQUEST_TYPE_CONNECT_NEW) {
        return false;
    }
    BridgePtr active = ActiveBridge();
    const bool activeGone = StreamData->IsActiveBridgeFactoryNew(found) || !StreamData->IsActiveBridgeIn(found);
    if (!activeGone || active->GetGeneration() != 2) {
        return false;
    }
    BridgeListPtr candidates = StreamData->GetNewBridgesOfGeneration3(found);
    if (!candidates || candidates->empty()) {
        return false;
    }
    BridgePtr migrated = Factory->CreateAuthenticator()->MigrateBridge(active, candidates);
    if (!migrated) {
        return false;
    }
    StreamData->RemoveBridge(active);
    StreamData->SetActiveBridge(migrated);
    StartRetrieveSmallConfig(ActiveBridge());
    return true;
}

// ---------------------------------------------------------------------------------------------
// Push-link authentication.

void ConnectionFlow::StartPushLink(const BridgeListPtr& bridges)
{
    Report(FeedbackMessage::ID_START_AUTHORIZING, bridges);
    Report(FeedbackMessage::ID_PRESS_PUSH_LINK, bridges);
    CurrentState = Authorizing;
    PendingAuthorizations = bridges->size();
    AuthenticationProcesses.clear();
    PushLinkScheduler->start();
    const Generation generation = CurrentGeneration;
    int position = 0;
    for (const BridgePtr& bridge : *bridges) {
        AuthenticationProcesses.emplace(bridge, AuthenticationProcessInfo(position++));
        PushLinkBridge(generation, bridge);
    }
}

void ConnectionFlow::StartPushLinkForBridge(const BridgePtr& bridge)
{
    StartPushLink(std::make_shared<BridgeList>(1, bridge));
}

void ConnectionFlow::PushLinkBridge(Generation generation, const BridgePtr& bridge)
{
    // A retry that was already queued when its pass ended sends nothing.
    if (!IsCurrent(generation, Authorizing)) {
        return;
    }
    JobQueuer queue = MakeJobQueuer();
    Factory->CreateAuthenticator()->Authenticate(
        bridge, AppConfig, [queue, this, generation](std::shared_ptr<Bridge> answered) {
            queue([this, generation, answered] { OnPushLinkCompleted(generation, answered); });
        });
}

void ConnectionFlow::OnPushLinkCompleted(Generation generation, const BridgePtr& bridge)
{
    if (!IsCurrent(generation, Authorizing) || !bridge) {
        return;
    }
    AuthenticationProcessInfo& process = AuthenticationProcesses[bridge];
    if (!bridge->IsValidIp()) {
        ++process.FailureCount;
        if (process.FailureCount > MaxPushLinkFailures) {
            if (PendingAuthorizations > 0) {
                --PendingAuthorizations;
            }
            if (PendingAuthorizations != 0) {
                return;
            }
            Report(FeedbackMessage::ID_FINISH_AUTHORIZING_FAILED);
            StartBridgeSearch();
            StopPushLinkScheduler();
            return;
        }
        bridge->SetIsValidIp(true);
    }
    if (bridge->IsAuthorized()) {
        KeyRefusedBridgeId.clear();
        StreamData->SetActiveBridge(bridge);
        Report(FeedbackMessage::ID_FINISH_AUTHORIZING_AUTHORIZED, StreamData->GetValidBridges());
        StopPushLinkScheduler();
        StartRetrieveFullConfig();
        return;
    }
    SchedulePushLinkRetry(generation, bridge, process.TaskId);
}

void ConnectionFlow::SchedulePushLinkRetry(Generation generation, const BridgePtr& bridge, int taskId)
{
    // The timer thread only hands the attempt to the worker; it never holds the flow.
    std::shared_ptr<IMessageDispatcher> dispatcher = Factory->GetMessageDispatcher();
    std::weak_ptr<ConnectionFlow> weak = weak_from_this();
    support::SchedulerTask task;
    task.set_id(taskId);
    task.set_interval(PushLinkRetryMs);
    task.set_repeat(false);
    task.set_task([dispatcher, weak, this, generation, bridge] {
        dispatcher->Queue([weak, this, generation, bridge] {
            if (auto self = weak.lock()) {
                PushLinkBridge(generation, bridge);
            }
        });
    });
    PushLinkScheduler->add(task);
}

void ConnectionFlow::StopPushLinkScheduler()
{
    PushLinkScheduler->clear();
    PushLinkScheduler->stop();
}

// ---------------------------------------------------------------------------------------------
// Configuration retrieval and group selection.

void ConnectionFlow::StartRetrieveSmallConfig(const BridgePtr& bridge)
{
    CurrentState = Retrieving;
    Report(FeedbackMessage::ID_START_RETRIEVING_SMALL);
    SmallConfigRetriever = Factory->CreateConfigRetriever(AppConfig->HasActivationOverride(), 0, false);
    SmallConfigRetriever->SetContactBound(BoundOfContact());
    const Generation generation = CurrentGeneration;
    const std::uint64_t step = ++SmallReadStep;
    JobQueuer queue = MakeJobQueuer();
    SmallConfigRetriever->Execute(
        bridge,
        [queue, this, generation, step, bridge](OperationResult result, std::shared_ptr<Bridge> reported) {
            queue([this, generation, step, result, bridge, reported] {
                if (step != SmallReadStep) {
                    return;
                }
                ++SmallReadStep; // a probe beside this read has nothing more to add
                TakeSmallAnswer(bridge, reported);
                OnRetrieveSmallConfigCompleted(generation, result, bridge);
            });
        },
        [](const FeedbackMessage&) {});
}

void ConnectionFlow::TakeSmallAnswer(const BridgePtr& bridge, const BridgePtr& reported)
{
    if (reported && reported != bridge) {
        bridge->SetId(reported->GetId());
        bridge->SetModelId(reported->GetModelId());
        bridge->SetApiversion(reported->GetApiversion());
        bridge->SetSwversion(reported->GetSwversion());
    }
}

// While the retry at the known address waits, and while the search that follows a failed retry
// runs, the address is asked again with fresh requests, each with a contact's bound: a bridge that
// never answers the requests it held (they went down a connection that a hand-over left half-open)
// answers a new one as soon as it is back, while the retry may be waiting for an answer that is only
// slow. The first answer ends the retry, or the search.
void ConnectionFlow::ProbeKnownAddress(const BridgePtr& probed)
{
    const Generation generation = CurrentGeneration;
    const std::uint64_t step = SmallReadStep;
    KnownAddressProbe = Factory->CreateConfigRetriever(AppConfig->HasActivationOverride(), 0, false);
    // Each probe keeps the first step of the bound: it only has to see the bridge answer again.
    KnownAddressProbe->SetContactBound(std::make_shared<ContactBound>());
    const auto started = std::chrono::steady_clock::now();
    JobQueuer queue = MakeJobQueuer();
    KnownAddressProbe->Execute(
        probed,
        [queue, this, generation, step, probed, started](OperationResult result, std::shared_ptr<Bridge> reported) {
            queue([this, generation, step, probed, started, result, reported] {
                if (!IsProbeCurrent(generation, step)) {
                    return;
                }
                if (result == OPERATION_SUCCESS && probed->IsValidIp()) {
                    TakeProbeAnswer(generation, probed, reported);
                } else if (std::chrono::steady_clock::now() - started >= MinimumProbeSpan) {
                    // Held to its bound: ask again. An address that refuses at once is left to the retry.
                    ProbeKnownAddress(probed);
                }
            });
        },
        [](const FeedbackMessage&) {});
}

bool ConnectionFlow::IsProbeCurrent(Generation generation, std::uint64_t step) const
{
    const auto state = CurrentState.load();
    return generation == CurrentGeneration &&
           ((state == Retrieving && step == SmallReadStep) || state == Searching || state == SearchingAgain);
}

void ConnectionFlow::TakeProbeAnswer(Generation generation, const BridgePtr& probed, const BridgePtr& reported)
{
    if (CurrentState != Retrieving) {
        if (Searcher) {
            Searcher->Abort();
            Searcher.reset();
        }
        CurrentState = Retrieving;
    }
    // The retry's retriever still holds the record it was given: the probe's own goes on.
    ++SmallReadStep;
    TakeSmallAnswer(probed, reported);
    OnRetrieveSmallConfigCompleted(generation, OPERATION_SUCCESS, probed);
}

// A paired bridge that did not answer a contact at its address (most often one that held the request
// to its bound: booting, or the request went down a connection that a network hand-over left
// half-open) is most likely still there: it is asked there once more before the search, which would
// not find it any sooner and, when it cannot find it at all (a bridge that discovery does not see),
// ends the attempt only after both of its rounds.
bool ConnectionFlow::ShouldRetryAtKnownAddress(bool contactWhileDisconnected)
{
    if (RetriedAtKnownAddress || !contactWhileDisconnected) {
        return false;
    }
    RetriedAtKnownAddress = true;
    return true;
}

// No contact has reached the bridge since the load or the last loss: a read now is a contact while
// disconnected, whatever the application was told (a load reports the stored bridge connected).
bool ConnectionFlow::IsContactWhileDisconnected() const
{
    return !ContactReached.load();
}

std::shared_ptr<ContactBound> ConnectionFlow::BoundOfContact() const
{
    return IsContactWhileDisconnected() ? Bound : nullptr;
}

void ConnectionFlow::OnRetrieveSmallConfigCompleted(Generation generation, OperationResult result,
                                                    const BridgePtr& bridge)
{
    if (!IsCurrent(generation, Retrieving)) {
        return;
    }
    if (result == OPERATION_FAILED) {
        OnRetrieveFailed(bridge);
        return;
    }
    ReportWithBridge(FeedbackMessage::ID_FINISH_RETRIEVING_SMALL, bridge);
    StreamData->SetActiveBridge(bridge);
    if (!bridge->IsValidModel()) {
        StartBridgeSearch();
    } else if (bridge->IsAuthorized() || bridge->IsValid()) {
        StartRetrieveFullConfig();
    } else {
        StartPushLinkForBridge(bridge);
    }
}

void ConnectionFlow::StartRetrieveFullConfig()
{
    CurrentState = Retrieving;
    BridgePtr active = ActiveBridge();
    const bool vornV2 = active->IsVornV2();
    if (!FullConfigRetriever || FullConfigRetriever->SupportsEventing() != vornV2) {
        std::shared_ptr<IConfigRetriever> replacement =
            Factory->CreateConfigRetriever(AppConfig->HasActivationOverride(), 1, vornV2);
        std::shared_ptr<IConfigRetriever> previous;
        {
            std::lock_guard<std::mutex> lock(FeedbackMutex);
            previous = std::move(FullConfigRetriever);
            FullConfigRetriever = replacement;
        }
        FullRetrievalOwner.reset();
        previous.reset(); // may wait for its event stream to wind down; outside the lock
    }
    FreshReadBaseline = active->Clone();
    FullConfigRetriever->SetContactBound(BoundOfContact());
    auto owner = std::make_shared<Generation>(CurrentGeneration);
    JobQueuer queue = MakeJobQueuer();
    const bool accepted = FullConfigRetriever->Execute(
        active,
        [queue, this, owner](OperationResult result, std::shared_ptr<Bridge> reported) {
            queue([this, owner, result, reported] { OnRetrieveFullConfigCompleted(*owner, result, reported); });
        },
        [queue, this](const FeedbackMessage& message) { queue([this, message] { DoOnBridgeMonitorEvent(message); }); });
    if (accepted || !FullRetrievalOwner || FullConfigRetriever->SupportsEventing()) {
        FullRetrievalOwner = owner;
    } else {
        // A busy version 1 retriever answers through the run it already has: that answer is ours.
        *FullRetrievalOwner = CurrentGeneration;
    }
    if (accepted) {
        ReportWithBridge(FeedbackMessage::ID_START_RETRIEVING, active);
    }
}

void ConnectionFlow::OnRetrieveFullConfigCompleted(Generation generation, OperationResult result,
                                                   const BridgePtr& bridge)
{
    if (!IsCurrent(generation, Retrieving)) {
        return;
    }
    if (bridge) {
        StreamData->SetActiveBridge(bridge);
    }
    BridgePtr active = ActiveBridge();
    if (result == OPERATION_FAILED) {
        OnRetrieveFailed(active);
        return;
    }
    OnFreshRead(active);
    const BridgeStatus status = active->GetStatus();
    const bool unusable = status == BRIDGE_INVALID_MODEL || status == BRIDGE_INVALID_VERSION ||
                          status == BRIDGE_INVALID_CLIENTKEY || status == BRIDGE_NO_GROUP_AVAILABLE;
    if (unusable || (!active->IsSelectedGroupFound() && !active->SelectGroupIfOnlyOne())) {
        Report(FeedbackMessage::ID_FINISH_RETRIEVING_ACTION_REQUIRED);
        ReportActionRequired();
        StartSaving();
        return;
    }
    Report(FeedbackMessage::ID_FINISH_RETRIEVING_READY_TO_START);
    StartSaving();
}

void ConnectionFlow::OnFreshRead(const BridgePtr& bridge)
{
    ContactReached = true;
    Bound->Reset();
    // This read already did what a reconnection reported meanwhile would ask for.
    DropConnectedEventsOf(bridge);
    if (bridge->GetId() == KeyRefusedBridgeId) {
        KeyRefusedBridgeId.clear();
    }
    // A user's procedure tells its changes when it ends (FinishFlow compares); the flow's own read
    // after a contact tells the application here: connected, also when no loss was reported before
    // (a first connect that failed), and the bridge's areas and lights as it has them now (a bridge
    // that came back without an area). Sessions are judged by the claims below, not by this record.
    if (CurrentRequestType == FeedbackMessage::REQUEST_TYPE_INTERNAL) {
        if (!ConnectedReported) {
            ReportWithBridge(FeedbackMessage::ID_BRIDGE_CONNECTED, bridge);
        }
        for (FeedbackMessage::Id change : BridgeStreamingChecker::CompareBridges(FreshReadBaseline, bridge)) {
            if (IsListChange(change)) {
                ReportWithBridge(change, bridge);
            }
        }
    }
    // Every full read that succeeds ends in the claim judgement, whatever road led to it.
    EndSessionIfAreaLost(bridge);
    ReleaseAreasLeftClaimed(bridge);
}

void ConnectionFlow::OnRetrieveFailed(const BridgePtr& bridge)
{
    ReportWithBridge(FeedbackMessage::ID_FINISH_RETRIEVING_FAILED, bridge);
    const bool whileDisconnected = IsContactWhileDisconnected();
    ContactReached = false;
    ForgetAreasLeftClaimed();
    const bool reachable = bridge->IsValidIp();
    const bool authorized = bridge->IsAuthorized();
    if (!reachable && authorized) {
        if (ShouldRetryAtKnownAddress(whileDisconnected)) {
            BridgePtr probed = bridge->Clone();
            StartRetrieveSmallConfig(bridge);
            ProbeKnownAddress(probed);
        } else {
            StartBridgeSearch();
        }
        return;
    }
    if (reachable && !authorized) {
        KeyRefusedBridgeId = bridge->GetId();
        if (CurrentRequestType == FeedbackMessage::REQUEST_TYPE_CONNECT_BACKGROUND) {
            Report(FeedbackMessage::ID_DONE_BRIDGE_FOUND);
            FinishFlow();
        } else if (bridge->IsFactoryNew() && bridge->GetGeneration() == 2) {
            StartBridgeSearch();
        } else {
            StartPushLinkForBridge(bridge);
        }
        return;
    }
    // Both flags still set: the bridge accepted the key before and only this exchange failed (a
    // timeout, a late event stream). That says nothing about the credentials, so keep them.
    bridge->SetIsValidIp(false);
    ReportActionRequired();
    // Also after a connect by address that found no bridge: clients that keep a list of bridges
    // read it again on the saving messages.
    StartSaving();
}

// ---------------------------------------------------------------------------------------------
// Saving, activation and deactivation.

void ConnectionFlow::StartSaving()
{
    Report(FeedbackMessage::ID_START_SAVING, StreamData->GetValidBridges());
    CurrentState = Saving;
    const Generation generation = CurrentGeneration;
    JobQueuer queue = MakeJobQueuer();
    const std::shared_ptr<QirStreamData> toStore = StoredLists.ToStore(StreamData);
    StorageAccessor->Save(toStore, [queue, this, generation](OperationResult result) {
        queue([this, generation, result] { OnSavingCompleted(generation, result); });
    });
    StoredLists.Remember(*toStore);
}

void ConnectionFlow::OnSavingCompleted(Generation generation, OperationResult result)
{
    // A save that ends after its procedure was aborted (or replaced) must not activate or end
    // the procedure that runs now.
    if (!IsCurrent(generation, Saving)) {
        return;
    }
    if (result == OPERATION_SUCCESS) {
        Report(FeedbackMessage::ID_FINISH_SAVING_SAVED, StreamData->GetValidBridges());
    } else {
        Report(FeedbackMessage::ID_FINISH_SAVING_FAILED);
    }
    const bool activationWanted = IsActivationWanted();
    if (activationWanted && IsReadyForActivation()) {
        StartActivating();
        return;
    }
    if (!activationWanted && ActiveBridge()->IsReady()) {
        Report(FeedbackMessage::ID_DONE_COMPLETED);
    }
    FinishFlow();
}

bool ConnectionFlow::IsActivationWanted() const
{
    return CurrentRequestType == FeedbackMessage::REQUEST_TYPE_ACTIVATE || AppConfig->GetAutoStartAtConnection() ||
           (CurrentRequestType == FeedbackMessage::REQUEST_TYPE_SELECT && ActiveBridgeSnapshot->IsStreaming());
}

// A busy flag alone does not stop an activation: whether the stream may take the group over is
// the stream's decision.
bool ConnectionFlow::IsReadyForActivation()
{
    BridgePtr active = ActiveBridge();
    const bool busy = active->IsBusy();
    active->SetIsBusy(false);
    const bool ready = active->IsReady() || active->IsStreaming();
    active->SetIsBusy(busy);
    return ready;
}

void ConnectionFlow::StartActivating()
{
    Report(FeedbackMessage::ID_START_ACTIVATING);
    CurrentState = Activating;
    BridgePtr active = ActiveBridge();
    bool started = false;
    if (Stream) {
        started = AppConfig->GetUseRenderThread() ? Stream->StartWithRenderThread(active) : Stream->Start(active);
    }
    if (started) {
        ++SessionStarts;
        Report(FeedbackMessage::ID_FINISH_ACTIVATING_ACTIVE);
        Report(FeedbackMessage::ID_DONE_COMPLETED);
    } else {
        Report(FeedbackMessage::ID_FINISH_ACTIVATING_FAILED);
        ReportActionRequired();
    }
    FinishFlow();
}

void ConnectionFlow::StartDeactivating()
{
    CurrentState = Deactivating;
    if (Stream) {
        const bool running = Stream->IsStreaming();
        StopStream(ActiveBridge());
        if (!running) {
            Stream->ReleaseAreasStillLeftClaimed(ActiveBridge());
        }
    }
    FinishFlow();
}

} // namespace qirstream
