#include "qirstream/retrieval/BridgeConfigRetriever.h"

#include <algorithm>

#include "qirstream/bridge/ContactBound.h"
#include "qirstream/model/BridgeAddress.h"
#include "qirstream/retrieval/ResourceLimits.h"
#include "qirstream/retrieval/ResourceNameLimit.h"
#include "support/execution/DefaultThreadPool.h"
#include "support/execution/Provider.h"
#include "support/log/Log.h"

#include <malloc.h>

#include <chrono>
#include <thread>

namespace qirstream {

using support::HttpRequestError;
using support::IHttpResponse;
using support::JSONNode;
using namespace support::log;

namespace {

constexpr auto ExecuteLockStep = std::chrono::milliseconds(5);
constexpr auto ExecuteLockTimeout = std::chrono::milliseconds(10000);
// Queued feedback is delivered once no id was queued for this long.
constexpr auto FeedbackQuietPeriod = std::chrono::milliseconds(250);
// The message of the HTTP layer's reports of a stream that is still running; its final report differs.
const char* const StreamChunkMessage = "request on going stream";
// The bridge's last error code for a failed event stream.
constexpr int InvalidEventingConnection = 9;
// The tree of a message this large takes many times its size; the allocator keeps most of those
// pages once it is freed (what the model keeps of it sits between them), unless asked to give them back.
constexpr std::size_t LargeMessageBytes = 256 * 1024;
// Bytes of an event that a log line shows when the event cannot be applied.
constexpr std::size_t EventExcerptLength = 120;

// The first bytes of an event's text, on one line: control characters and bytes outside ASCII
// are shown as '.'.
std::string EventExcerpt(const std::string& text)
{
    std::string excerpt = text.substr(0, EventExcerptLength);
    for (char& c : excerpt) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte >= 0x7F) {
            c = '.';
        }
    }
    return text.size() > EventExcerptLength ? excerpt + "..." : excerpt;
}

} // namespace

BridgeConfigRetriever::BridgeConfigRetriever(std::shared_ptr<IBridgeHttpClient> httpClient, bool activationOverride)
    : HttpClient(std::move(httpClient))
    , ActivationOverride(activationOverride)
    , LightHandlers(Stores, *this)
    , GroupHandlers(Stores, *this, activationOverride)
    , Handlers{
          {"/device", [this](JSONNode& element) { AddDevice(element); }},
          {"/zigbee_connectivity", [this](JSONNode& element) { AddZigbeeConnectivity(element); }},
          {"/entertainment", [this](JSONNode& element) { AddEntertainment(element); }},
          {"/bridge", [this](JSONNode& element) { AddBridge(element); }},
          {"/light", [this](JSONNode& element) { AddLight(element); }},
          {"/zone", [this](JSONNode& element) { AddZone(element); }},
          {"/entertainment_configuration", [this](JSONNode& element) { AddEntertainmentConfiguration(element); }},
          {"/scene", [this](JSONNode& element) { AddScene(element); }},
      }
    , CurrentHandler(Handlers.end())
    , FeedbackExecutor(std::make_unique<support::SynchronousExecutor>(
          support::Provider<std::shared_ptr<support::ThreadPool>>::get()))
    , ListenExecutor(std::make_unique<support::ThreadPoolExecutor>(support::ThreadPoolExecutor::DetachOnDestruction))
{
}

BridgeConfigRetriever::~BridgeConfigRetriever()
{
    // The dispatch job uses this object without holding it: it must be finished or dropped first.
    // Taken out under the feedback lock, so that a job that runs meanwhile finds no executor to
    // schedule itself on again; dropped outside it, since a running job waits for that lock.
    std::unique_ptr<support::SynchronousExecutor> feedbackExecutor;
    {
        std::lock_guard<std::mutex> lock(FeedbackMutex);
        feedbackExecutor = std::move(FeedbackExecutor);
    }
    feedbackExecutor.reset();
    ListenExecutor.reset();
    StopEventing(false);
    std::vector<std::unique_ptr<StreamWatchdog>> watchdogs;
    {
        std::lock_guard<std::mutex> lock(WatchdogMutex);
        watchdogs.swap(RetiredWatchdogs);
        watchdogs.push_back(std::move(Watchdog));
    }
    watchdogs.clear();
}

bool BridgeConfigRetriever::AcquireExecuteLock()
{
    std::chrono::milliseconds waited(0);
    for (;;) {
        bool expected = false;
        if (Busy.compare_exchange_strong(expected, true)) {
            return true;
        }
        if (waited >= ExecuteLockTimeout) {
            return false;
        }
        std::this_thread::sleep_for(ExecuteLockStep);
        waited += ExecuteLockStep;
    }
}

bool BridgeConfigRetriever::Execute(std::shared_ptr<Bridge> bridge, ResultCallback resultCallback,
                                    FeedbackCallback feedbackCallback)
{
    if (!bridge) {
        return false;
    }
    if (!AcquireExecuteLock()) {
        if (resultCallback) {
            resultCallback(OPERATION_FAILED, bridge);
        }
        return false;
    }
    std::shared_ptr<ContactBound> bound = NextBound.Load();
    NextBound.Store(nullptr);
    RunBound.Store(std::move(bound));
    return DoExecute(bridge->Clone(), std::move(resultCallback), std::move(feedbackCallback));
}

bool BridgeConfigRetriever::DoExecute(std::shared_ptr<Bridge> bridge, ResultCallback resultCallback,
                                      FeedbackCallback feedbackCallback)
{
    const std::shared_ptr<Bridge> previous = GetBridge();
    if (previous && previous->GetId() != bridge->GetId()) {
        EndEventing();
    }
    bool inactive = false;
    if (Active.compare_exchange_strong(inactive, true) || !previous) {
        Active = true;
        {
            std::lock_guard<std::mutex> lock(CallbackMutex);
            Result = std::move(resultCallback);
            Feedback = std::move(feedbackCallback);
        }
        {
            // A late message of the stream before must not apply half to the old copy.
            std::lock_guard<std::recursive_mutex> model(ModelMutex);
            RetrievedBridge = bridge;
            Stores.Clear();
        }
        const GroupPtr selected = bridge->FindSelectedGroup();
        SelectedGroupName = selected ? selected->GetName() : std::string();
        UpdateWhitelist([this] { GetApplicationId([this] { StartRetrieveResources(); }); });
        return true;
    }
    // Already watching this bridge: answer from the own copy.
    if (resultCallback) {
        const bool usable = previous->IsAuthorized() && previous->IsValidIp();
        resultCallback(usable ? OPERATION_SUCCESS : OPERATION_FAILED, previous);
    }
    Busy = false;
    return false;
}

void BridgeConfigRetriever::SetContactBound(std::shared_ptr<ContactBound> bound)
{
    NextBound.Store(std::move(bound));
}

bool BridgeConfigRetriever::Send(const std::string& url, IBridgeHttpClient::ResponseCallback callback)
{
    const std::shared_ptr<ContactBound> bound = RunBound.Load();
    IBridgeHttpClient::PrepareCallback preparation;
    if (bound) {
        preparation = bound->Preparation();
        callback = [bound, callback = std::move(callback)](const HttpRequestError& error,
                                                           const IHttpResponse& response) {
            bound->TakeOutcome(error);
            callback(error, response);
        };
    }
    const int requestId = HttpClient->ExecuteHttpRequestAsync(GetBridge(), "GET", url, "", std::move(callback), false,
                                                              std::move(preparation));
    if (requestId != -1) {
        return true;
    }
    // No answer will ever come for a refused request: end the run instead of hanging it.
    Log::instance << Component::Wrapper << Level::Error << "[BridgeConfigRetriever] request refused by the HTTP client"
                  << endl;
    FinishExecute(OPERATION_FAILED, true);
    return false;
}

void BridgeConfigRetriever::UpdateWhitelist(Continuation continuation)
{
    std::weak_ptr<BridgeConfigRetriever> weak = shared_from_this();
    Send(GetBridge()->GetApiUrl(false, false) + "config",
         [weak, this, continuation = std::move(continuation)](const HttpRequestError& error,
                                                              const IHttpResponse& response) {
             if (auto self = weak.lock()) {
                 OnWhitelist(error, response, continuation);
             }
         });
}

void BridgeConfigRetriever::OnWhitelist(const HttpRequestError& error, const IHttpResponse& response,
                                        const Continuation& continuation)
{
    bool failed = false;
    bool unauthorized = false;
    JSONNode document;
    if (error.get_code() != HttpRequestError::SUCCESS) {
        failed = true;
    } else {
        document = JSONNode::parse(response.get_body());
        if (document.is_null()) {
            failed = true;
        } else if (document.is_array()) {
            for (const JSONNode& element : document) {
                if (element.contains("error")) {
                    failed = true;
                    const JSONNode& type = element.get("error").get("type");
                    unauthorized = !type.is_null() && type.as_int() == 1;
                    break;
                }
            }
        } else if (!document.contains("whitelist")) {
            failed = true;
            unauthorized = true;
        }
    }
    const std::shared_ptr<Bridge> bridge = GetBridge();
    if (failed) {
        if (unauthorized) {
            bridge->SetIsAuthorized(false);
            bridge->SetIsValidIp(true);
        } else {
            bridge->SetIsValidIp(false);
        }
        Log::instance << Component::Wrapper << Level::Error
                      << "[BridgeConfigRetriever.UpdateWhitelist] failed: " << (failed ? "1" : "0") << " "
                      << (unauthorized ? "1" : "0") << " error code: " << static_cast<long long>(error.get_code())
                      << " status code: " << static_cast<long long>(static_cast<unsigned>(response.get_status_code()))
                      << endl;
        FinishExecute(OPERATION_FAILED, true);
        return;
    }
    {
        std::lock_guard<std::recursive_mutex> model(ModelMutex);
        Stores.whitelist = document.get("whitelist").as_node();
    }
    bridge->SetIsAuthorized(true);
    bridge->SetIsValidIp(true);
    continuation();
}

void BridgeConfigRetriever::GetApplicationId(Continuation continuation)
{
    std::weak_ptr<BridgeConfigRetriever> weak = shared_from_this();
    Send(GetBridge()->GetAuthUrl(), [weak, this, continuation = std::move(continuation)](
                                        const HttpRequestError& error, const IHttpResponse& response) {
        if (auto self = weak.lock()) {
            OnApplicationId(error, response, continuation);
        }
    });
}

void BridgeConfigRetriever::OnApplicationId(const HttpRequestError& error, const IHttpResponse& response,
                                            const Continuation& continuation)
{
    if (!CheckResponse(error, response)) {
        Log::instance << Component::Wrapper << Level::Error
                      << "[BridgeConfigRetriever.GetApplicationId] failed, error code: "
                      << static_cast<long long>(error.get_code())
                      << " status code: " << static_cast<long long>(static_cast<unsigned>(response.get_status_code()))
                      << endl;
        FinishExecute(OPERATION_FAILED, true);
        return;
    }
    const char* appId = response.get_header("qir-application-id");
    GetBridge()->SetAppId(appId ? appId : "");
    continuation();
}

void BridgeConfigRetriever::StartRetrieveResources()
{
    // New empty lists rather than emptied ones: whoever holds the old lists keeps them whole.
    const std::shared_ptr<Bridge> bridge = GetBridge();
    {
        std::lock_guard<std::recursive_mutex> model(ModelMutex);
        const auto lists = bridge->LockLists();
        bridge->SetGroups(std::make_shared<GroupList>());
        bridge->SetZones(std::make_shared<ZoneList>());
        bridge->SetListsRead(false);
    }
    CurrentHandler = Handlers.begin();
    PagesOfCurrentHandler = 0;
    if (CurrentHandler != Handlers.end()) {
        GetResource("");
    }
}

void BridgeConfigRetriever::GetResource(const std::string& suffix)
{
    std::weak_ptr<BridgeConfigRetriever> weak = shared_from_this();
    Send(GetBridge()->GetApiUrl(true, false) + std::get<0>(*CurrentHandler) + suffix,
         [weak, this](const HttpRequestError& error, const IHttpResponse& response) {
             if (auto self = weak.lock()) {
                 OnResource(error, response);
             }
         });
}

void BridgeConfigRetriever::OnResource(const HttpRequestError& error, const IHttpResponse& response)
{
    if (!CheckResponse(error, response)) {
        Log::instance << Component::Wrapper << Level::Error
                      << "[BridgeConfigRetriever.GetResource] failed, error code is "
                      << static_cast<long long>(error.get_code()) << ", status code is "
                      << static_cast<long long>(static_cast<unsigned>(response.get_status_code())) << endl;
        FinishExecute(OPERATION_FAILED, true);
        return;
    }
    StoredResponse = response.get_body();
    OnGetResource();
}

void BridgeConfigRetriever::OnGetResource()
{
    JSONNode page = JSONNode::parse(StoredResponse);
    JSONNode* data = page.find("data");
    if (!data) {
        GetBridge()->SetIsValidIp(false);
        Log::instance << Component::Wrapper << Level::Error
                      << "[BridgeConfigRetriever.OnGetResource] failed, no data field: " << StoredResponse << endl;
        FinishExecute(OPERATION_FAILED, true);
        return;
    }
    if (data->is_container()) {
        std::lock_guard<std::recursive_mutex> model(ModelMutex);
        const auto lists = GetBridge()->LockLists();
        // The handler's path names the type it keeps.
        const std::string type = std::get<0>(*CurrentHandler).substr(1);
        for (JSONNode& element : *data) {
            ResourceNameLimit::Apply(element);
            if (Stores.limits.Trim(element, type)) {
                std::get<1> (*CurrentHandler)(element);
            }
        }
        Stores.limits.ReportLeftOut();
    }
    std::string suffix;
    if (const JSONNode* cursor = page.find("cursor")) {
        // The cursor comes from the bridge: encoded, it cannot change the request.
        suffix = "?cursor=" + BridgeAddress::EncodePathSegment(cursor->as_string());
        if (++PagesOfCurrentHandler >= MaxPagesPerResource) {
            Log::instance << Component::Wrapper << Level::Error
                          << "[BridgeConfigRetriever.OnGetResource] failed, more than "
                          << static_cast<long long>(MaxPagesPerResource) << " pages of " << std::get<0>(*CurrentHandler)
                          << endl;
            FinishExecute(OPERATION_FAILED, true);
            return;
        }
    } else {
        ++CurrentHandler;
        PagesOfCurrentHandler = 0;
    }
    if (CurrentHandler != Handlers.end()) {
        GetResource(suffix);
        return;
    }
    RestoreSelectedGroup();
    std::weak_ptr<BridgeConfigRetriever> weak = shared_from_this();
    ListenExecutor->execute(
        [weak] {
            if (auto self = weak.lock()) {
                self->ListenToEvents();
            }
        },
        support::Executor::OperationType::Cancelable);
}

void BridgeConfigRetriever::RestoreSelectedGroup()
{
    bool hasResult = false;
    {
        std::lock_guard<std::mutex> lock(CallbackMutex);
        hasResult = static_cast<bool>(Result);
    }
    const std::shared_ptr<Bridge> bridge = GetBridge();
    const std::string selected = bridge->GetSelectedGroup();
    if (!hasResult || selected.empty() || !bridge->IsGroupSelected() || FindGroupById(selected)) {
        return;
    }
    if (const GroupPtr group = FindGroupByName(SelectedGroupName)) {
        bridge->SetSelectedGroup(group->GetId());
    }
}

void BridgeConfigRetriever::ListenToEvents()
{
    std::weak_ptr<BridgeConfigRetriever> weak = shared_from_this();
    unsigned stream = 0;
    {
        std::lock_guard<std::mutex> lock(StreamMutex);
        stream = ++StreamGeneration;
        StreamOpen = false;
        StreamTimedOut = false;
    }
    // Reports of the stream arrive only after the request is sent below, and
    // nothing is left over from an earlier stream to block this one.
    EventParser.Clear();
    StartWatchdog(stream);
    const std::shared_ptr<Bridge> bridge = GetBridge();
    const int requestId = HttpClient->ExecuteHttpRequestAsync(
        bridge, "GET", bridge->GetApiUrl(true, true), "",
        [weak, stream](const HttpRequestError& error, const IHttpResponse& response) {
            if (auto self = weak.lock()) {
                self->OnEventStream(error, response, stream);
            }
        },
        true, nullptr);
    if (requestId == -1) {
        Log::instance << Component::Wrapper << Level::Error
                      << "[BridgeConfigRetriever] request refused by the HTTP client" << endl;
        DropStream(stream);
        FinishExecute(OPERATION_FAILED, true);
        return;
    }
    {
        std::lock_guard<std::mutex> lock(StreamMutex);
        if (stream == StreamGeneration) {
            EventRequestId = requestId;
            return;
        }
    }
    // Stopped while the request was being sent: nobody else knows its id.
    HttpClient->CancelHttpRequest(requestId);
}

void BridgeConfigRetriever::StartWatchdog(unsigned stream)
{
    std::weak_ptr<BridgeConfigRetriever> weak = shared_from_this();
    auto watchdog = std::make_unique<StreamWatchdog>(StreamStartLimit, [weak, stream] {
        if (auto self = weak.lock()) {
            self->OnStreamStartTimeout(stream);
        }
    });
    std::vector<std::unique_ptr<StreamWatchdog>> finished;
    {
        std::lock_guard<std::mutex> lock(WatchdogMutex);
        if (Watchdog) {
            Watchdog->Stop();
            RetiredWatchdogs.push_back(std::move(Watchdog));
        }
        for (auto it = RetiredWatchdogs.begin(); it != RetiredWatchdogs.end();) {
            if ((*it)->Finished()) {
                finished.push_back(std::move(*it));
                it = RetiredWatchdogs.erase(it);
            } else {
                ++it;
            }
        }
        Watchdog = std::move(watchdog);
    }
    // Joined outside the lock; their threads have already ended.
    finished.clear();
}

void BridgeConfigRetriever::StopWatchdog()
{
    std::lock_guard<std::mutex> lock(WatchdogMutex);
    if (Watchdog) {
        Watchdog->Stop();
    }
}

void BridgeConfigRetriever::OnStreamStartTimeout(unsigned stream)
{
    int requestId = -1;
    {
        std::lock_guard<std::mutex> lock(StreamMutex);
        if (stream != StreamGeneration || StreamOpen) {
            return;
        }
        // The stream is done with: a late first report, or the cancellation below, changes nothing.
        StreamTimedOut = true;
        requestId = EventRequestId;
        EventRequestId = -1;
        ++StreamGeneration;
    }
    Log::instance << Component::Wrapper << Level::Error
                  << "[BridgeConfigRetriever.ListenToEvents] Error, sse initialization timout!" << endl;
    FinishExecute(OPERATION_FAILED, true);
    if (requestId != -1) {
        HttpClient->CancelHttpRequest(requestId);
    }
}

bool BridgeConfigRetriever::OpenStream(unsigned stream, bool& first)
{
    std::lock_guard<std::mutex> lock(StreamMutex);
    if (stream != StreamGeneration || StreamTimedOut) {
        return false;
    }
    first = !StreamOpen;
    StreamOpen = true;
    return true;
}

void BridgeConfigRetriever::DropStream(unsigned stream)
{
    int requestId = -1;
    {
        std::lock_guard<std::mutex> lock(StreamMutex);
        if (stream != StreamGeneration) {
            return;
        }
        requestId = EventRequestId;
        EventRequestId = -1;
        ++StreamGeneration;
    }
    StopWatchdog();
    if (requestId != -1) {
        // Also frees what the HTTP client still keeps of a stream that ended by itself.
        HttpClient->CancelHttpRequest(requestId);
    }
}

void BridgeConfigRetriever::OnEventStream(const HttpRequestError& error, const IHttpResponse& response, unsigned stream)
{
    bool opened = false;
    {
        std::lock_guard<std::mutex> lock(StreamMutex);
        if (stream != StreamGeneration) {
            return; // a late report of a stream that was stopped or given up
        }
        opened = StreamOpen;
    }
    const HttpRequestError::ErrorCode code = error.get_code();
    if (code == HttpRequestError::CANCELED) {
        if (!opened) {
            DropStream(stream);
            FinishExecute(OPERATION_FAILED, true);
        }
        return;
    }
    if (code != HttpRequestError::SUCCESS) {
        OnStreamFailed(error, response, opened, stream);
        return;
    }
    if (!opened && response.get_status_code() != 200) {
        OnStreamRejected(response, stream);
        return;
    }
    bool first = false;
    if (!OpenStream(stream, first)) {
        return;
    }
    if (first) {
        StopWatchdog();
        OnStreamOpened();
    }
    ParseEventResponseAndExecuteCallback(response.get_body());
    if (EventParser.Overflowed()) {
        Log::instance << Component::Wrapper << Level::Warning
                      << "[BridgeConfigRetriever.ParseEventResponseAndExecuteCallback] event larger than "
                      << static_cast<long long>(EventStreamParser::DefaultLimit) << " bytes, stream dropped" << endl;
        OnStreamFailed(HttpRequestError("event too large", HttpRequestError::SUCCESS), response, true, stream);
        return;
    }
    if (error.get_message() != StreamChunkMessage) {
        OnStreamClosedByBridge(response, stream);
    }
}

void BridgeConfigRetriever::OnStreamClosedByBridge(const IHttpResponse& response, unsigned stream)
{
    // The bridge ended the stream: no more events will come, so the copy would go stale.
    const HttpRequestError ended("event stream closed by the bridge", HttpRequestError::SUCCESS);
    const auto now = std::chrono::steady_clock::now();
    std::chrono::steady_clock::time_point due;
    {
        std::lock_guard<std::mutex> lock(FeedbackMutex);
        due = std::max(now, StreamClosedReport + StreamClosedReportInterval);
        StreamClosedReport = due;
    }
    const bool reportNow = due == now;
    OnStreamFailed(ended, response, true, stream, reportNow);
    if (reportNow) {
        return;
    }
    Log::instance << Component::Wrapper << Level::Warning << "event stream closed again by the bridge, reported in "
                  << static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(due - now).count())
                  << " ms" << endl;
    std::lock_guard<std::mutex> lock(FeedbackMutex);
    if (!FeedbackExecutor) {
        return;
    }
    // The destructor drops the executor, and with it this job, before anything the job uses.
    FeedbackExecutor->schedule(
        due,
        [this] {
            if (GetBridge()->IsConnected()) {
                Report(FeedbackMessage::ID_INVALID_EVENTING_CONNECTION);
            }
        },
        support::Executor::OperationType::Cancelable);
}

void BridgeConfigRetriever::OnStreamOpened()
{
    GetBridge()->SetListsRead(true);
    FinishExecute(OPERATION_SUCCESS, false);
    LiveUpdate = true;
    if (Refreshing) {
        Report(FeedbackMessage::ID_BRIDGE_REFRESHED);
        Report(FeedbackMessage::ID_ZONELIST_UPDATED);
        Report(FeedbackMessage::ID_GROUPLIST_UPDATED);
        Report(FeedbackMessage::ID_ZONE_SCENELIST_UPDATED);
        const std::shared_ptr<Bridge> bridge = GetBridge();
        const std::string selected = bridge->GetSelectedGroup();
        if (!selected.empty() && !FindGroupById(selected)) {
            bridge->SetSelectedGroup("");
            Report(FeedbackMessage::ID_SELECT_GROUP);
        }
        Refreshing = false;
    }
    Busy = false;
}

void BridgeConfigRetriever::OnStreamFailed(const HttpRequestError& error, const IHttpResponse& response, bool opened,
                                           unsigned stream, bool reportNow)
{
    const bool connected = GetBridge()->IsConnected();
    Log::instance << Component::Wrapper << Level::Warning
                  << "EVENTING FAILED code: " << static_cast<long long>(error.get_code())
                  << " - msg: " << error.get_message() << " - bridge is connected : " << (connected ? "1" : "0")
                  << endl;
    DropStream(stream);
    // Once open, the run that started the stream has ended and holds nothing to release.
    FinishExecute(OPERATION_FAILED, !opened);
    const std::shared_ptr<Bridge> bridge = GetBridge();
    bridge->SetLastHttpErrorCode(InvalidEventingConnection);
    bridge->SetLastHttpStatusCode(response.get_status_code());
    bridge->SetLastCurlCode(error.get_curl_code());
    if (connected && reportNow) {
        Report(FeedbackMessage::ID_INVALID_EVENTING_CONNECTION);
    }
}

void BridgeConfigRetriever::OnStreamRejected(const IHttpResponse& response, unsigned stream)
{
    // A refused stream (401, 503 when the bridge has too many) brings no events: no live configuration.
    Log::instance << Component::Wrapper << Level::Error
                  << "[BridgeConfigRetriever.ListenToEvents] failed, status code: "
                  << static_cast<long long>(response.get_status_code()) << endl;
    DropStream(stream);
    const std::shared_ptr<Bridge> bridge = GetBridge();
    bridge->SetLastHttpErrorCode(InvalidEventingConnection);
    bridge->SetLastHttpStatusCode(response.get_status_code());
    bridge->SetLastCurlCode(0);
    FinishExecute(OPERATION_FAILED, true);
}

void BridgeConfigRetriever::ParseEventResponseAndExecuteCallback(const std::string& piece)
{
    const std::vector<std::string> events = EventParser.Append(piece);
    if (events.size() > 1) {
        Log::instance << Component::Wrapper << Level::Warning
                      << "ParseEventResponseAndExecuteCallback: more than one event received" << endl;
    }
    for (const std::string& payload : events) {
        JSONNode node = JSONNode::parse(payload);
        // One message is what changed on the bridge in one moment: each report it causes goes out
        // once, when the whole message is applied (a message of 500 new scenes is one report).
        std::vector<FeedbackMessage::Id> reports;
        bool applied = false;
        {
            std::lock_guard<std::recursive_mutex> model(ModelMutex);
            const auto lists = GetBridge()->LockLists();
            MessageReports = &reports;
            applied = ParseJsonEvent(node);
            MessageReports = nullptr;
            Stores.limits.ReportLeftOut();
        }
        if (payload.size() >= LargeMessageBytes) {
            node = JSONNode();
            malloc_trim(0);
        }
        for (const FeedbackMessage::Id report : reports) {
            Report(report);
        }
        if (!applied) {
            // One bad event is dropped; the events behind it still count. Whatever its size, the
            // line tells it and its first bytes only: a device could fill the log with one.
            Log::instance << Component::Wrapper << Level::Error
                          << "[BridgeConfigRetriever.ParseEventResponseAndExecuteCallback] failed: "
                          << static_cast<long long>(payload.size()) << " bytes: " << EventExcerpt(payload) << endl;
        }
    }
}

bool BridgeConfigRetriever::ParseJsonEvent(JSONNode& events)
{
    if (!events.is_array()) {
        return false;
    }
    using Pairs = std::vector<std::pair<std::string, const JSONNode*>>;
    std::map<std::string, Pairs> buckets;
    std::string bridgeEventType;
    const JSONNode* bridgeResource = nullptr;
    long long count = 0;
    for (JSONNode& element : events) {
        ++count;
        const JSONNode* type = element.find("type");
        if (!type) {
            continue;
        }
        if (type->type() != support::JSONType::String) {
            Log::instance << Component::Wrapper << Level::Warning << "ParseJsonEvent: node type is not string but "
                          << static_cast<long long>(type->type()) << " iterator " << count << endl;
            continue;
        }
        JSONNode* data = element.find("data");
        if (!data || !data->is_array()) {
            continue;
        }
        for (JSONNode& resource : *data) {
            ResourceNameLimit::Apply(resource);
            const std::string resourceType = resource.get("type").as_string();
            if (resourceType.empty() || resource.get("id").as_string().empty() ||
                !Stores.limits.Trim(resource, resourceType)) {
                continue;
            }
            if (resourceType == "bridge") {
                bridgeEventType = type->as_string();
                bridgeResource = &resource;
            } else {
                buckets[resourceType].emplace_back(type->as_string(), &resource);
            }
        }
    }
    using Handler = std::function<void(const JSONNode&)>;
    auto apply = [&](const std::string& resourceType, const Handler& add, const Handler& update,
                     const Handler& remove) {
        for (const auto& [eventType, resource] : buckets[resourceType]) {
            const Handler& handler = eventType == "add"      ? add
                                     : eventType == "update" ? update
                                     : eventType == "delete" ? remove
                                                             : Handler();
            if (handler) {
                handler(*resource);
            }
        }
    };
    auto& light = LightHandlers;
    auto& group = GroupHandlers;
    light.BeginLightUpdates();
    apply(
        "device", [&](const JSONNode& r) { light.AddDevice(r); }, [&](const JSONNode& r) { light.UpdateDevice(r); },
        [&](const JSONNode& r) { light.DeleteDevice(r); });
    apply(
        "zigbee_connectivity", [&](const JSONNode& r) { light.AddZigbeeConnectivity(r); },
        [&](const JSONNode& r) { light.UpdateZigbeeConnectivity(r); },
        [&](const JSONNode& r) { light.DeleteZigbeeConnectivity(r); });
    if (bridgeResource && !bridgeResource->empty() && bridgeEventType == "add") {
        light.AddBridge(*bridgeResource);
    }
    apply(
        "entertainment", [&](const JSONNode& r) { light.AddEntertainment(r); }, nullptr,
        [&](const JSONNode& r) { light.DeleteEntertainment(r); });
    apply(
        "light", [&](const JSONNode& r) { light.AddLight(r); }, [&](const JSONNode& r) { light.UpdateLight(r); },
        [&](const JSONNode& r) { light.DeleteLight(r); });
    // Before the groups themselves change below, and are copied with their state.
    light.EndLightUpdates();
    apply(
        "zone", [&](const JSONNode& r) { group.AddZone(r); }, [&](const JSONNode& r) { group.UpdateZone(r); },
        [&](const JSONNode& r) { group.DeleteZone(r); });
    const bool wasStreaming = GetBridge()->IsStreaming();
    apply(
        "entertainment_configuration", [&](const JSONNode& r) { group.AddEntertainmentConfiguration(r); },
        [&](const JSONNode& r) { group.UpdateEntertainmentConfiguration(r); },
        [&](const JSONNode& r) { group.DeleteEntertainmentConfiguration(r); });
    const bool streaming = GetBridge()->IsStreaming();
    const bool endedHere = wasStreaming && !streaming && OwnSessionEnding.exchange(false);
    if (NoActivationRunning && wasStreaming && !streaming && !endedHere) {
        Log::instance << Component::Wrapper << Level::Warning << "Streaming was most likely overriden " << endl;
        SendFeedback(FeedbackMessage::ID_STREAMING_DISCONNECTED);
    }
    apply(
        "scene", [&](const JSONNode& r) { group.AddScene(r); }, [&](const JSONNode& r) { group.UpdateScene(r); },
        [&](const JSONNode& r) { group.DeleteScene(r); });
    return true;
}

void BridgeConfigRetriever::FinishExecute(OperationResult result, bool release)
{
    ResultCallback callback;
    {
        // The result of a run is delivered once: the callback is taken out before the call.
        std::lock_guard<std::mutex> lock(CallbackMutex);
        callback = std::move(Result);
        Result = nullptr;
    }
    if (result == OPERATION_FAILED && callback) {
        Active = false;
    }
    if (ReportReconnect && Active) {
        ReportReconnect = false;
        Report(FeedbackMessage::ID_BRIDGE_CONNECTED);
    }
    if (callback) {
        callback(result, GetBridge());
    }
    if (release) {
        Busy = false;
        Refreshing = false;
    }
}

bool BridgeConfigRetriever::CheckResponse(const HttpRequestError& error, const IHttpResponse& response)
{
    if (error.get_code() != HttpRequestError::SUCCESS) {
        return false;
    }
    const int status = response.get_status_code();
    if (status == 200) {
        return true;
    }
    if (status == 401 || status == 403) {
        GetBridge()->SetIsAuthorized(false);
    } else {
        GetBridge()->SetIsValidIp(false);
    }
    return false;
}

GroupPtr BridgeConfigRetriever::FindGroupById(const std::string& id) const
{
    return GroupHandlers.FindGroupById(id);
}

GroupPtr BridgeConfigRetriever::FindGroupByName(const std::string& name) const
{
    const std::shared_ptr<Bridge> bridge = GetBridge();
    const GroupListPtr groups = bridge ? bridge->GetGroups() : nullptr;
    if (!groups) {
        return {};
    }
    for (const GroupPtr& group : *groups) {
        if (group && group->GetName() == name) {
            return group;
        }
    }
    return {};
}

bool BridgeConfigRetriever::StopEventing(bool takeExecuteLock)
{
    if (takeExecuteLock && !AcquireExecuteLock()) {
        return false;
    }
    int requestId = -1;
    bool starting = false;
    {
        std::lock_guard<std::mutex> lock(StreamMutex);
        requestId = EventRequestId;
        starting = requestId != -1 && !StreamOpen;
        EventRequestId = -1;
        ++StreamGeneration;
    }
    StopWatchdog();
    if (requestId != -1) {
        HttpClient->CancelHttpRequest(requestId);
    }
    if (takeExecuteLock) {
        Busy = false;
    }
    return starting;
}

void BridgeConfigRetriever::EndEventing()
{
    LiveUpdate = false;
    ReportReconnect = true;
    bool active = true;
    if (Active.compare_exchange_strong(active, false) && StopEventing(false)) {
        // The run waiting for that stream gets its answer now; no report of the stream counts any more.
        FinishExecute(OPERATION_FAILED, true);
    }
}

void BridgeConfigRetriever::Refresh(ResultCallback resultCallback)
{
    bool idle = false;
    if (!Busy.compare_exchange_strong(idle, true)) {
        return;
    }
    bool active = true;
    if (Refreshing || !Active.compare_exchange_strong(active, false)) {
        Busy = false;
        return;
    }
    StopEventing(false);
    LiveUpdate = false;
    ReportReconnect = false;
    Refreshing = true;
    // A refresh is asked for while connected (the event stream failed): no contact's bound.
    RunBound.Store(nullptr);
    FeedbackCallback feedback;
    {
        std::lock_guard<std::mutex> lock(CallbackMutex);
        feedback = Feedback;
    }
    if (!DoExecute(GetBridge()->Clone(), std::move(resultCallback), std::move(feedback))) {
        Refreshing = false;
    }
}

void BridgeConfigRetriever::OnFeedbackMessage(const FeedbackMessage& message)
{
    const bool activation = message.GetRequestType() == FeedbackMessage::REQUEST_TYPE_ACTIVATE ||
                            message.GetRequestType() == FeedbackMessage::REQUEST_TYPE_DEACTIVATE;
    if (message.GetId() == FeedbackMessage::ID_BRIDGE_DISCONNECTED) {
        EndEventing();
    } else if (message.GetId() == FeedbackMessage::ID_USERPROCEDURE_STARTED && activation) {
        NoActivationRunning = false;
    } else if (message.GetId() == FeedbackMessage::ID_USERPROCEDURE_FINISHED && activation) {
        NoActivationRunning = true;
    } else if (message.GetId() == FeedbackMessage::ID_FINISH_ACTIVATING_ACTIVE) {
        // A new session of ours runs: its end, when the events show it, is news again.
        OwnSessionEnding = false;
    }
}

void BridgeConfigRetriever::OnOwnSessionEnding()
{
    OwnSessionEnding = true;
}

bool BridgeConfigRetriever::SupportsEventing()
{
    return true;
}

void BridgeConfigRetriever::SendFeedback(FeedbackMessage::Id feedbackId)
{
    if (!MessageReports) {
        Report(feedbackId);
    } else if (std::find(MessageReports->begin(), MessageReports->end(), feedbackId) == MessageReports->end()) {
        MessageReports->push_back(feedbackId);
    }
}

void BridgeConfigRetriever::Report(FeedbackMessage::Id feedbackId)
{
    FeedbackCallback feedback;
    {
        std::lock_guard<std::mutex> lock(CallbackMutex);
        feedback = Feedback;
    }
    if (feedback) {
        feedback(FeedbackMessage(FeedbackMessage::REQUEST_TYPE_INTERNAL, feedbackId, GetBridge()));
    }
}

void BridgeConfigRetriever::QueueFeedback(FeedbackMessage::Id feedbackId)
{
    std::lock_guard<std::mutex> lock(FeedbackMutex);
    PendingFeedback[feedbackId] = true;
    LastQueued = std::chrono::steady_clock::now();
    if (!DispatchScheduled) {
        DispatchFeedback();
    }
}

void BridgeConfigRetriever::DispatchFeedback()
{
    if (!FeedbackExecutor) {
        // Being destroyed: what is pending is dropped with the retriever.
        DispatchScheduled = false;
        return;
    }
    DispatchScheduled = true;
    // The destructor drops the executor, and with it this job, before anything the job uses.
    FeedbackExecutor->schedule(
        std::chrono::steady_clock::now() + FeedbackQuietPeriod,
        [this] {
            std::lock_guard<std::mutex> lock(FeedbackMutex);
            if (std::chrono::steady_clock::now() - LastQueued <= FeedbackQuietPeriod) {
                DispatchFeedback();
                return;
            }
            for (const auto& [feedbackId, pending] : PendingFeedback) {
                if (pending) {
                    Report(feedbackId);
                }
            }
            PendingFeedback.clear();
            DispatchScheduled = false;
        },
        support::Executor::OperationType::Cancelable);
}

std::string BridgeConfigRetriever::GetOwnerName(const std::string& applicationId, const std::string& groupId)
{
    {
        std::lock_guard<std::recursive_mutex> model(ModelMutex);
        if (const JSONNode* entry = Stores.whitelist.find(applicationId)) {
            return entry->get("name").as_string();
        }
    }
    if (!OwnerLookupPending.exchange(true)) {
        RequestOwnerWhitelist(applicationId, groupId);
    }
    return {};
}

void BridgeConfigRetriever::RequestOwnerWhitelist(const std::string& applicationId, const std::string& groupId)
{
    // Its own request, apart from the run: whatever becomes of it, the run and the bridge's flags stay as they are.
    std::weak_ptr<BridgeConfigRetriever> weak = shared_from_this();
    const std::shared_ptr<Bridge> bridge = GetBridge();
    const int requestId = HttpClient->ExecuteHttpRequestAsync(
        bridge, "GET", bridge->GetApiUrl(false, false) + "config", "",
        [weak, applicationId, groupId](const HttpRequestError& error, const IHttpResponse& response) {
            if (auto self = weak.lock()) {
                self->OnOwnerWhitelist(error, response, applicationId, groupId);
            }
        },
        false, nullptr);
    if (requestId == -1) {
        OwnerLookupPending = false;
    }
}

void BridgeConfigRetriever::OnOwnerWhitelist(const HttpRequestError& error, const IHttpResponse& response,
                                             const std::string& applicationId, const std::string& groupId)
{
    struct ClearPending {
        std::atomic<bool>& pending;
        ~ClearPending() { pending = false; }
    } clearPending{OwnerLookupPending};
    JSONNode document;
    if (error.get_code() == HttpRequestError::SUCCESS) {
        document = JSONNode::parse(response.get_body());
    }
    const JSONNode* whitelist = document.is_object() ? document.find("whitelist") : nullptr;
    if (!whitelist || !whitelist->is_object()) {
        Log::instance << Component::Wrapper << Level::Warning
                      << "[BridgeConfigRetriever.GetOwnerName] whitelist lookup failed, error code: "
                      << static_cast<long long>(error.get_code())
                      << " status code: " << static_cast<long long>(response.get_status_code()) << endl;
        return;
    }
    std::string name;
    {
        std::lock_guard<std::recursive_mutex> model(ModelMutex);
        Stores.whitelist = whitelist->as_node();
        const std::shared_ptr<Bridge> bridge = GetBridge();
        const auto lists = bridge ? bridge->LockLists() : std::unique_lock<std::recursive_mutex>();
        const GroupListPtr before = bridge ? bridge->GetGroups() : nullptr;
        const GroupPtr current = FindGroupById(groupId);
        // The group may have another owner by now: the name is that owner's business.
        if (!current || !before || current->GetOwner() != applicationId) {
            return;
        }
        // The lookup is still marked pending, so this finds the name or nothing without asking again.
        name = GetOwnerName(applicationId, groupId);
        // A copy takes the group's place: the events change the list meanwhile only under the lock.
        auto group = std::make_shared<Group>(*current);
        group->SetOwnerName(name);
        auto groups = std::make_shared<GroupList>(*before);
        std::replace(groups->begin(), groups->end(), current, GroupPtr(group));
        bridge->SetGroups(groups);
    }
    if (LiveUpdate && !name.empty()) {
        Report(FeedbackMessage::ID_GROUPLIST_UPDATED);
    }
}

} // namespace qirstream
