#include "qirstream/retrieval/BridgeConfigRetriever.h"

#include "qirstream/model/BridgeAddress.h"
#include "support/execution/DefaultThreadPool.h"
#include "support/execution/Provider.h"
#include "support/log/Log.h"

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
    , ListenExecutor(std::make_unique<support::ThreadPoolExecutor>(0))
{
}

BridgeConfigRetriever::~BridgeConfigRetriever()
{
    FeedbackExecutor->shutdown();
    // The listen job uses this object: it must be finished or cancelled first.
    ListenExecutor.reset();
    StopEventing(false);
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

bool BridgeConfigRetriever::Execute(
    std::shared_ptr<Bridge> bridge, ResultCallback resultCallback, FeedbackCallback feedbackCallback)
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
    return DoExecute(bridge->Clone(), std::move(resultCallback), std::move(feedbackCallback));
}

bool BridgeConfigRetriever::DoExecute(
    std::shared_ptr<Bridge> bridge, ResultCallback resultCallback, FeedbackCallback feedbackCallback)
{
    if (RetrievedBridge && RetrievedBridge->GetId() != bridge->GetId()) {
        EndEventing();
    }
    bool inactive = false;
    if (Active.compare_exchange_strong(inactive, true) || !RetrievedBridge) {
        Active = true;
        {
            std::lock_guard<std::mutex> lock(CallbackMutex);
            Result = std::move(resultCallback);
            Feedback = std::move(feedbackCallback);
        }
        RetrievedBridge = std::move(bridge);
        const GroupPtr selected = RetrievedBridge->FindSelectedGroup();
        SelectedGroupName = selected ? selected->GetName() : std::string();
        Stores.Clear();
        UpdateWhitelist([this] { GetApplicationId([this] { StartRetrieveResources(); }); });
        return true;
    }
    // Already watching this bridge: answer from the own copy.
    if (resultCallback) {
        const bool usable = RetrievedBridge->IsAuthorized() && RetrievedBridge->IsValidIp();
        resultCallback(usable ? OPERATION_SUCCESS : OPERATION_FAILED, RetrievedBridge);
    }
    Busy = false;
    return false;
}

bool BridgeConfigRetriever::Send(const std::string& url, IBridgeHttpClient::ResponseCallback callback)
{
    const int requestId = HttpClient->ExecuteHttpRequestAsync(RetrievedBridge, "GET", url, "", std::move(callback), false, nullptr);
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
    Send(RetrievedBridge->GetApiUrl(false, false) + "config",
        [weak, this, continuation = std::move(continuation)](const HttpRequestError& error, const IHttpResponse& response) {
            if (auto self = weak.lock()) {
                OnWhitelist(error, response, continuation);
            }
        });
}

void BridgeConfigRetriever::OnWhitelist(
    const HttpRequestError& error, const IHttpResponse& response, const Continuation& continuation)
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
            // An error array without any error holds no whitelist either.
            failed = failed || !document.contains("whitelist");
        } else if (!document.contains("whitelist")) {
            failed = true;
            unauthorized = true;
        }
    }
    if (failed) {
        if (unauthorized) {
            RetrievedBridge->SetIsAuthorized(false);
            RetrievedBridge->SetIsValidIp(true);
        } else {
            RetrievedBridge->SetIsValidIp(false);
        }
        Log::instance << Component::Wrapper << Level::Error << "[BridgeConfigRetriever.UpdateWhitelist] failed: "
                      << (failed ? "1" : "0") << " " << (unauthorized ? "1" : "0")
                      << " error code: " << static_cast<long long>(error.get_code())
                      << " status code: " << static_cast<long long>(static_cast<unsigned>(response.get_status_code()))
                      << endl;
        FinishExecute(OPERATION_FAILED, true);
        return;
    }
    Stores.whitelist = document.get("whitelist").as_node();
    RetrievedBridge->SetIsAuthorized(true);
    RetrievedBridge->SetIsValidIp(true);
    continuation();
}

void BridgeConfigRetriever::GetApplicationId(Continuation continuation)
{
    std::weak_ptr<BridgeConfigRetriever> weak = shared_from_this();
    Send(RetrievedBridge->GetAuthUrl(),
        [weak, this, continuation = std::move(continuation)](const HttpRequestError& error, const IHttpResponse& response) {
            if (auto self = weak.lock()) {
                OnApplicationId(error, response, continuation);
            }
        });
}

void BridgeConfigRetriever::OnApplicationId(
    const HttpRequestError& error, const IHttpResponse& response, const Continuation& continuation)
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
    RetrievedBridge->SetAppId(appId ? appId : "");
    continuation();
}

void BridgeConfigRetriever::StartRetrieveResources()
{
    if (RetrievedBridge->GetGroups()) {
        RetrievedBridge->GetGroups()->clear();
    } else {
        RetrievedBridge->SetGroups(std::make_shared<GroupList>());
    }
    if (RetrievedBridge->GetZones()) {
        RetrievedBridge->GetZones()->clear();
    } else {
        RetrievedBridge->SetZones(std::make_shared<ZoneList>());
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
    Send(RetrievedBridge->GetApiUrl(true, false) + std::get<0>(*CurrentHandler) + suffix,
        [weak, this](const HttpRequestError& error, const IHttpResponse& response) {
            if (auto self = weak.lock()) {
                OnResource(error, response);
            }
        });
}

void BridgeConfigRetriever::OnResource(const HttpRequestError& error, const IHttpResponse& response)
{
    if (!CheckResponse(error, response)) {
        Log::instance << Component::Wrapper << Level::Error << "[BridgeConfigRetriever.GetResource] failed, error code is "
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
        RetrievedBridge->SetIsValidIp(false);
        Log::instance << Component::Wrapper << Level::Error
                      << "[BridgeConfigRetriever.OnGetResource] failed, no data field: " << StoredResponse << endl;
        FinishExecute(OPERATION_FAILED, true);
        return;
    }
    if (data->is_container()) {
        for (JSONNode& element : *data) {
            std::get<1> (*CurrentHandler)(element);
        }
    }
    std::string suffix;
    if (const JSONNode* cursor = page.find("cursor")) {
        // The cursor comes from the bridge: encoded, it cannot change the request.
        suffix = "?cursor=" + BridgeAddress::EncodePathSegment(cursor->as_string());
        if (++PagesOfCurrentHandler >= MaxPagesPerResource) {
            Log::instance << Component::Wrapper << Level::Error << "[BridgeConfigRetriever.OnGetResource] failed, more than "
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
    ListenExecutor->execute([this] { ListenToEvents(); }, support::Executor::OperationType::Cancelable);
}

void BridgeConfigRetriever::RestoreSelectedGroup()
{
    bool hasResult = false;
    {
        std::lock_guard<std::mutex> lock(CallbackMutex);
        hasResult = static_cast<bool>(Result);
    }
    const std::string& selected = RetrievedBridge->GetSelectedGroup();
    if (!hasResult || selected.empty() || !RetrievedBridge->IsGroupSelected() || FindGroupById(selected)) {
        return;
    }
    if (const GroupPtr group = FindGroupByName(SelectedGroupName)) {
        RetrievedBridge->SetSelectedGroup(group->GetId());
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
    }
    const int requestId = HttpClient->ExecuteHttpRequestAsync(RetrievedBridge, "GET", RetrievedBridge->GetApiUrl(true, true),
        "",
        [weak, this, stream](const HttpRequestError& error, const IHttpResponse& response) {
            if (auto self = weak.lock()) {
                OnEventStream(error, response, stream);
            }
        },
        true, nullptr);
    if (requestId == -1) {
        Log::instance << Component::Wrapper << Level::Error << "[BridgeConfigRetriever] request refused by the HTTP client"
                      << endl;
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

void BridgeConfigRetriever::OnEventStream(const HttpRequestError& error, const IHttpResponse& response, unsigned stream)
{
    {
        std::lock_guard<std::mutex> lock(StreamMutex);
        if (stream != StreamGeneration) {
            return; // a late report of a stream that was stopped
        }
    }
    if (StreamOpen.exchange(true)) {
        return;
    }
    RetrievedBridge->SetLastHttpErrorCode(error.get_code());
    RetrievedBridge->SetLastHttpStatusCode(response.get_status_code());
    RetrievedBridge->SetLastCurlCode(error.get_curl_code());
    if (error.get_code() == HttpRequestError::SUCCESS && response.get_status_code() == 200) {
        LiveUpdate = true;
        FinishExecute(OPERATION_SUCCESS, true);
        return;
    }
    // A refused or broken stream is no live configuration.
    Log::instance << Component::Wrapper << Level::Error << "[BridgeConfigRetriever.ListenToEvents] failed, error code: "
                  << static_cast<long long>(error.get_code())
                  << " status code: " << static_cast<long long>(static_cast<unsigned>(response.get_status_code())) << endl;
    StopEventing(false);
    FinishExecute(OPERATION_FAILED, true);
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
        SendFeedback(FeedbackMessage::ID_BRIDGE_CONNECTED);
    }
    if (callback) {
        callback(result, RetrievedBridge);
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
        RetrievedBridge->SetIsAuthorized(false);
    } else {
        RetrievedBridge->SetIsValidIp(false);
    }
    return false;
}

GroupPtr BridgeConfigRetriever::FindGroupById(const std::string& id) const
{
    return GroupHandlers.FindGroupById(id);
}

GroupPtr BridgeConfigRetriever::FindGroupByName(const std::string& name) const
{
    if (!RetrievedBridge || !RetrievedBridge->GetGroups()) {
        return {};
    }
    for (const GroupPtr& group : *RetrievedBridge->GetGroups()) {
        if (group && group->GetName() == name) {
            return group;
        }
    }
    return {};
}

void BridgeConfigRetriever::StopEventing(bool takeExecuteLock)
{
    if (takeExecuteLock && !AcquireExecuteLock()) {
        return;
    }
    int requestId = -1;
    {
        std::lock_guard<std::mutex> lock(StreamMutex);
        requestId = EventRequestId;
        EventRequestId = -1;
        ++StreamGeneration;
    }
    if (requestId != -1) {
        HttpClient->CancelHttpRequest(requestId);
    }
    if (takeExecuteLock) {
        Busy = false;
    }
}

void BridgeConfigRetriever::EndEventing()
{
    LiveUpdate = false;
    ReportReconnect = true;
    bool active = true;
    if (Active.compare_exchange_strong(active, false)) {
        StopEventing(false);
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
    FeedbackCallback feedback;
    {
        std::lock_guard<std::mutex> lock(CallbackMutex);
        feedback = Feedback;
    }
    if (!DoExecute(RetrievedBridge->Clone(), std::move(resultCallback), std::move(feedback))) {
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
    }
}

bool BridgeConfigRetriever::SupportsEventing()
{
    return true;
}

void BridgeConfigRetriever::SendFeedback(FeedbackMessage::Id feedbackId)
{
    FeedbackCallback feedback;
    {
        std::lock_guard<std::mutex> lock(CallbackMutex);
        feedback = Feedback;
    }
    if (feedback) {
        feedback(FeedbackMessage(FeedbackMessage::REQUEST_TYPE_INTERNAL, feedbackId, RetrievedBridge));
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
    DispatchScheduled = true;
    std::weak_ptr<BridgeConfigRetriever> weak = weak_from_this();
    FeedbackExecutor->schedule(
        std::chrono::steady_clock::now() + FeedbackQuietPeriod,
        [weak] {
            auto self = weak.lock();
            if (!self) {
                return;
            }
            std::lock_guard<std::mutex> lock(self->FeedbackMutex);
            if (std::chrono::steady_clock::now() - self->LastQueued <= FeedbackQuietPeriod) {
                self->DispatchFeedback();
                return;
            }
            for (const auto& [feedbackId, pending] : self->PendingFeedback) {
                if (pending) {
                    self->SendFeedback(feedbackId);
                }
            }
            self->PendingFeedback.clear();
            self->DispatchScheduled = false;
        },
        support::Executor::OperationType::Cancelable);
}

std::string BridgeConfigRetriever::GetOwnerName(const std::string& applicationId, const std::string&)
{
    const JSONNode* entry = Stores.whitelist.find(applicationId);
    return entry ? entry->get("name").as_string() : std::string();
}

} // namespace qirstream
