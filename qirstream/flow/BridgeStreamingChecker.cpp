#include "qirstream/flow/BridgeStreamingChecker.h"

#include "qirstream/bridge/ContactBound.h"
#include "qirstream/model/Bridge.h"
#include "support/execution/DeleteLater.h"
#include "support/helpers/StringHelpers.h"
#include "support/http/HttpRequest.h"
#include "support/http/HttpResponse.h"
#include "support/http/TrustTable.h"
#include "support/log/Log.h"

#include <cmath>

namespace qirstream {

namespace {

using support::HttpRequestError;
using support::log::Component;
using support::log::Level;

// Set once "too many requests" has been reported; cleared when a bridge reconnects.
std::atomic<bool> tooManyRequestsReported{false};

// True while this thread runs one of a checker's completions. A completion may hold the last
// reference to its checker; it runs on the thread that delivers HTTP answers, so ending the
// request executor there, which waits for the answers still to come, could never return.
thread_local bool inCheckerCompletion = false;

// Made in each completion before the checker is locked, so that it still holds when the
// checker's last reference goes.
class CompletionScope {
public:
    CompletionScope()
        : outer(inCheckerCompletion)
    {
        inCheckerCompletion = true;
    }
    ~CompletionScope() { inCheckerCompletion = outer; }
    CompletionScope(const CompletionScope&) = delete;
    CompletionScope& operator=(const CompletionScope&) = delete;

private:
    const bool outer;
};

// What a checker leaves behind when it goes from inside a completion: its check still held at the
// bridge, cancelled first, then the executor, which waits for its requests.
struct HeldCheck {
    std::shared_ptr<support::HttpRequestExecutor> executor;
    std::shared_ptr<support::HttpRequest> request;

    ~HeldCheck()
    {
        if (request) {
            request->cancel();
        }
    }
};

constexpr double colorTolerance = static_cast<double>(0.0274f);

bool Differs(double first, double second)
{
    return !(first == second); // a NaN always differs
}

bool LightsDiffer(const Light& first, const Light& second)
{
    if (first.GetId() != second.GetId()) {
        return true;
    }
    if (Differs(first.GetPosition().GetX(), second.GetPosition().GetX()) ||
        Differs(first.GetPosition().GetY(), second.GetPosition().GetY())) {
        return true;
    }
    const Color& a = first.GetColor();
    const Color& b = second.GetColor();
    if (std::fabs(a.GetR() - b.GetR()) > colorTolerance || std::fabs(a.GetG() - b.GetG()) > colorTolerance ||
        std::fabs(a.GetB() - b.GetB()) > colorTolerance) {
        return true;
    }
    return first.IsReachable() != second.IsReachable();
}

bool IdentityDiffers(const Bridge& first, const Bridge& second)
{
    return first.GetId() != second.GetId() || first.GetName() != second.GetName() ||
           first.GetIpAddress() != second.GetIpAddress() || first.GetModelId() != second.GetModelId() ||
           first.GetApiversion() != second.GetApiversion() || !(first.GetCredentials() == second.GetCredentials());
}

std::size_t SizeOf(const GroupListPtr& groups)
{
    return groups ? groups->size() : 0;
}

bool GroupListsDiffer(const GroupListPtr& first, const GroupListPtr& second)
{
    if (SizeOf(first) != SizeOf(second)) {
        return true;
    }
    for (std::size_t i = 0; i < SizeOf(first); ++i) {
        const Group& a = *(*first)[i];
        const Group& b = *(*second)[i];
        if (a.GetId() != b.GetId() || a.GetName() != b.GetName() || a.IsActive() != b.IsActive() ||
            a.GetOwner() != b.GetOwner()) {
            return true;
        }
    }
    return false;
}

bool LightListsDiffer(const LightListPtr& first, const LightListPtr& second)
{
    const std::size_t firstSize = first ? first->size() : 0;
    const std::size_t secondSize = second ? second->size() : 0;
    if (firstSize != secondSize) {
        return true;
    }
    for (std::size_t i = 0; i < firstSize; ++i) {
        if (LightsDiffer(*(*first)[i], *(*second)[i])) {
            return true;
        }
    }
    return false;
}

bool LightStateDiffers(const Bridge& oldBridge, const Bridge& newBridge)
{
    const GroupPtr newGroup = newBridge.FindSelectedGroup();
    if (!newGroup) {
        return false;
    }
    const GroupPtr oldGroup = oldBridge.FindSelectedGroup();
    if (!oldGroup) {
        return true;
    }
    return oldGroup->GetOnState() != newGroup->GetOnState() ||
           Differs(oldGroup->GetBrightnessState(), newGroup->GetBrightnessState());
}

} // namespace

BridgeStreamingChecker::BridgeStreamingChecker(std::shared_ptr<IConfigRetriever> configRetriever,
                                               std::shared_ptr<IBridgeHttpClient> client,
                                               std::shared_ptr<support::HttpRequestExecutor> requestExecutor)
    : retriever(std::move(configRetriever))
    , httpClient(std::move(client))
    , executor(std::move(requestExecutor))
{
    if (!executor) {
        executor = std::make_shared<support::HttpRequestExecutor>(1);
        executor->add_retry_error(HttpRequestError::UNDEFINED);
    }
}

BridgeStreamingChecker::~BridgeStreamingChecker()
{
    CancelEventStreamRequest();
    // Joined here unless this is its own thread (the watchdog lets itself end then).
    firstDataWatchdog.reset();
    // A check that the bridge still holds is not waited for: cancelled before the executor goes.
    auto request = TakeAuthRequest();
    if (inCheckerCompletion) {
        // Ended from inside a completion, which the cancel waits for: let go on another thread.
        support::delete_later(new HeldCheck{std::move(executor), std::move(request)});
    } else if (request) {
        request->cancel();
    }
}

std::shared_ptr<support::HttpRequest> BridgeStreamingChecker::TakeAuthRequest()
{
    std::lock_guard<std::mutex> lock(streamMutex);
    return std::move(authRequest);
}

void BridgeStreamingChecker::SetFeedbackMessageCallback(const std::function<void(const FeedbackMessage&)>& callback)
{
    std::lock_guard<std::recursive_mutex> lock(callbackMutex);
    feedbackCallback = callback;
}

void BridgeStreamingChecker::SetCheckAnsweredCallback(const std::function<void()>& callback)
{
    std::lock_guard<std::recursive_mutex> lock(callbackMutex);
    checkAnsweredCallback = callback;
}

bool BridgeStreamingChecker::TakeIdle()
{
    bool expected = true;
    return idle.compare_exchange_strong(expected, false);
}

void BridgeStreamingChecker::ReleaseIdle()
{
    idle.store(true);
}

// Idle before the reports, so that a check asked for in answer to one is made rather than dropped;
// the callback's lock keeps a check started meanwhile from reporting ahead of these.
void BridgeStreamingChecker::ReleaseIdleAndReport(const std::vector<FeedbackMessage::Id>& reports,
                                                  const std::shared_ptr<Bridge>& bridge)
{
    std::lock_guard<std::recursive_mutex> lock(callbackMutex);
    ReleaseIdle();
    for (const FeedbackMessage::Id id : reports) {
        Report(id, bridge);
    }
}

void BridgeStreamingChecker::ReportCheckAnswered()
{
    std::lock_guard<std::recursive_mutex> lock(callbackMutex);
    if (checkAnsweredCallback) {
        checkAnsweredCallback();
    }
}

void BridgeStreamingChecker::Report(FeedbackMessage::Id id, const std::shared_ptr<Bridge>& bridge)
{
    std::lock_guard<std::recursive_mutex> lock(callbackMutex);
    if (feedbackCallback) {
        feedbackCallback(FeedbackMessage(FeedbackMessage::REQUEST_TYPE_INTERNAL, id, bridge));
    }
}

void BridgeStreamingChecker::Check(std::shared_ptr<Bridge> bridge)
{
    if (!bridge || !bridge->IsAuthenticated() || !TakeIdle()) {
        return;
    }
    std::weak_ptr<BridgeStreamingChecker> weak = weak_from_this();
    if (bridge->IsVornV2()) {
        const std::uint64_t check = lastCheck.fetch_add(1) + 1;
        authStarted.store(false);
        {
            std::lock_guard<std::mutex> lock(streamMutex);
            eventStreamRequestId = -1;
        }
        openCheck.store(check);
        if (bridge->IsConnected()) {
            authStarted.store(true);
            CheckInternal(bridge, check);
        } else {
            OpenEventStream(bridge, check);
        }
        return;
    }
    auto started = retriever && retriever->Execute(
                                    bridge->Clone(),
                                    [weak, bridge](OperationResult, std::shared_ptr<Bridge> fresh) {
                                        const CompletionScope scope;
                                        auto self = weak.lock();
                                        if (!self) {
                                            return;
                                        }
                                        std::vector<FeedbackMessage::Id> changes;
                                        if ((bridge->IsConnected() || (fresh && fresh->IsConnected())) && fresh) {
                                            changes = CompareBridges(bridge, fresh);
                                        }
                                        self->ReleaseIdleAndReport(changes, fresh);
                                    },
                                    [](const FeedbackMessage&) {});
    if (!started) {
        // Nothing will answer a retrieval that never started.
        ReleaseIdle();
    }
}

void BridgeStreamingChecker::OpenEventStream(const std::shared_ptr<Bridge>& bridge, std::uint64_t check)
{
    std::weak_ptr<BridgeStreamingChecker> weak = weak_from_this();
    {
        std::lock_guard<std::mutex> lock(streamMutex);
        streamOpening = true;
        cancelWhenOpened = false;
    }
    const int id = httpClient->ExecuteHttpRequestAsync(
        bridge, "GET", bridge->GetApiUrl(true, true), "",
        [weak, bridge, check](const HttpRequestError& error, const support::IHttpResponse& response) {
            const CompletionScope scope;
            if (auto self = weak.lock()) {
                self->OnEventStreamData(error, response, bridge, check);
            }
        },
        true, {});
    bool cancelNow = false;
    {
        std::lock_guard<std::mutex> lock(streamMutex);
        streamOpening = false;
        cancelNow = cancelWhenOpened && id != -1;
        eventStreamRequestId = cancelNow ? -1 : id;
    }
    if (cancelNow) {
        httpClient->CancelHttpRequest(id);
    }
    if (id == -1) {
        // Refused: no answer will come.
        if (Close(check)) {
            Fail("event stream request refused", bridge);
        }
        return;
    }
    WatchFirstData(bridge, check);
}

void BridgeStreamingChecker::WatchFirstData(const std::shared_ptr<Bridge>& bridge, std::uint64_t check)
{
    std::weak_ptr<BridgeStreamingChecker> weak = weak_from_this();
    auto watchdog = std::make_unique<StreamWatchdog>(EventStreamSilenceLimit, [weak, bridge, check] {
        const CompletionScope scope;
        if (auto self = weak.lock()) {
            self->OnEventStreamSilent(bridge, check);
        }
    });
    std::unique_ptr<StreamWatchdog> previous;
    {
        std::lock_guard<std::mutex> lock(streamMutex);
        previous = std::move(firstDataWatchdog);
        firstDataWatchdog = std::move(watchdog);
    }
    // The previous check's watchdog has been stopped or has fired; joined outside the lock,
    // which its own function takes.
    previous.reset();
}

void BridgeStreamingChecker::StopWatchingFirstData()
{
    std::lock_guard<std::mutex> lock(streamMutex);
    if (firstDataWatchdog) {
        firstDataWatchdog->Stop();
    }
}

void BridgeStreamingChecker::OnEventStreamSilent(const std::shared_ptr<Bridge>& bridge, std::uint64_t check)
{
    // Data that came in time has started the "/auth/v1" request, which gives the verdict.
    if (openCheck.load() != check || authStarted.exchange(true) || !Close(check)) {
        return;
    }
    support::log::Log::instance << Component::StreamDtls << Level::Warning
                                << "Check bridge connectivity: the event stream sent nothing within "
                                << static_cast<long long>(EventStreamSilenceLimit.count()) << " ms."
                                << support::log::endl;
    CancelEventStreamRequest();
    Fail("event stream silent", bridge);
}

// A check that cannot get an answer ends as a failed request does: the connection is lost.
void BridgeStreamingChecker::Fail(const std::string& reason, const std::shared_ptr<Bridge>& bridge)
{
    HandleCheckResponse(support::HttpResponse(), HttpRequestError(reason, HttpRequestError::UNDEFINED), bridge);
}

void BridgeStreamingChecker::OnEventStreamData(const HttpRequestError& error, const support::IHttpResponse& response,
                                               const std::shared_ptr<Bridge>& bridge, std::uint64_t check)
{
    // A stream delivers several times and may still deliver after its check has ended; a late
    // delivery must neither end nor cancel the check that runs now.
    if (openCheck.load() != check) {
        return;
    }
    if (error.get_code() == HttpRequestError::SUCCESS && response.get_status_code() == 200) {
        StopWatchingFirstData();
        if (!authStarted.exchange(true)) {
            CheckInternal(bridge, check);
        }
        return;
    }
    if (error.get_code() == HttpRequestError::CANCELED) {
        return;
    }
    Conclude(response, error, bridge, check);
}

bool BridgeStreamingChecker::Close(std::uint64_t check)
{
    std::uint64_t expected = check;
    return openCheck.compare_exchange_strong(expected, 0);
}

void BridgeStreamingChecker::Conclude(const support::IHttpResponse& response, const HttpRequestError& error,
                                      const std::shared_ptr<Bridge>& bridge, std::uint64_t check)
{
    if (!Close(check)) {
        return;
    }
    StopWatchingFirstData();
    CancelEventStreamRequest();
    HandleCheckResponse(response, error, bridge);
}

void BridgeStreamingChecker::CheckInternal(const std::shared_ptr<Bridge>& bridge, std::uint64_t check)
{
    const std::string url = bridge->GetAuthUrl();
    std::weak_ptr<BridgeStreamingChecker> weak = weak_from_this();
    auto request = std::make_shared<support::HttpRequest>(url, 10, 30, 300, true, 0);
    if (!bridge->IsConnected()) {
        // Always the first step: the answer is small, and a longer bound would hold the next checks.
        ContactBound().Apply(*request);
    }
    request->set_content_type("application/json");
    request->set_header("qir-application-key", bridge->GetUser());
    request->set_ssl_verification_enabled(true);
    std::vector<std::string> trusted = support::get_bridge_ca_certificates();
    if (std::string certificate = bridge->GetCertificate(); !certificate.empty()) {
        trusted.push_back(std::move(certificate));
    }
    request->set_trusted_certificates(trusted);
    request->set_expected_common_name(support::to_lower(bridge->GetId()));
    {
        std::lock_guard<std::mutex> lock(streamMutex);
        authRequest = request;
    }
    const bool queued = executor->add(
        request, support::HttpRequestExecutor::GET,
        [weak, bridge, check](const HttpRequestError& error, const support::IHttpResponse& response,
                              std::shared_ptr<support::HttpRequestExecutor::IRequestInfo>) {
            const CompletionScope scope;
            auto self = weak.lock();
            if (!self) {
                return;
            }
            self->Conclude(response, error, bridge, check);
        },
        url.c_str(), nullptr, nullptr);
    if (!queued && Close(check)) {
        StopWatchingFirstData();
        CancelEventStreamRequest();
        Fail("auth request refused", bridge);
    }
}

void BridgeStreamingChecker::HandleCheckResponse(const support::IHttpResponse& response, const HttpRequestError& error,
                                                 const std::shared_ptr<Bridge>& bridge)
{
    bridge->SetLastHttpErrorCode(error.get_code());
    bridge->SetLastHttpStatusCode(response.get_status_code());
    bridge->SetLastCurlCode(error.get_curl_code());
    std::vector<FeedbackMessage::Id> reports;
    if (error.get_code() == HttpRequestError::SUCCESS && response.get_status_code() == 200) {
        if (bridge->IsConnected()) {
            ReportCheckAnswered();
        } else {
            bridge->SetIsValidIp(true);
            tooManyRequestsReported.store(false);
            reports.push_back(FeedbackMessage::ID_BRIDGE_CONNECTED);
        }
        ReleaseIdleAndReport(reports, bridge);
        return;
    }
    if (IsKeyRefused(response, error)) {
        MarkKeyRefused(response.get_status_code(), bridge, reports);
        ReleaseIdleAndReport(reports, bridge);
        return;
    }
    if (response.get_status_code() == 429) {
        support::log::Log::instance << Component::StreamDtls << Level::Warning
                                    << "Check bridge connectivity failed with too many requests (429)."
                                    << support::log::endl;
        if (!bridge->IsConnected() && !tooManyRequestsReported.exchange(true)) {
            reports.push_back(FeedbackMessage::ID_CANNOT_RECONNECT_TOO_MANY_REQUEST);
        }
    }
    SetConnectionLost(bridge, reports);
    ReleaseIdleAndReport(reports, bridge);
}

bool BridgeStreamingChecker::IsKeyRefused(const support::IHttpResponse& response, const HttpRequestError& error)
{
    const int status = response.get_status_code();
    return error.get_code() == HttpRequestError::SUCCESS && (status == 401 || status == 403);
}

// The bridge answered, so it is not lost; it no longer knows this application's key (its list of
// applications was lost). The flow reads it afresh, which leads to pairing; no session can go on.
void BridgeStreamingChecker::MarkKeyRefused(int status, const std::shared_ptr<Bridge>& bridge,
                                            std::vector<FeedbackMessage::Id>& reports)
{
    support::log::Log::instance << Component::StreamDtls << Level::Warning
                                << "Check bridge connectivity: the bridge refused this computer's key ("
                                << static_cast<long long>(status) << "): it is to be paired again."
                                << support::log::endl;
    EndSession(bridge, reports);
    bridge->SetIsValidIp(true);
    bridge->SetIsAuthorized(false);
    reports.push_back(FeedbackMessage::ID_BRIDGE_NOT_FOUND);
}

void BridgeStreamingChecker::EndSession(const std::shared_ptr<Bridge>& bridge,
                                        std::vector<FeedbackMessage::Id>& reports)
{
    bool streaming = false;
    {
        // Under the lists' lock, on a copy of the area that takes its place: an area update of the
        // event stream, applied beside it, neither undoes the clear nor sees the area half cleared.
        const auto lists = bridge->LockLists();
        streaming = bridge->IsStreaming();
        if (streaming) {
            bridge->SetGroupStreaming(bridge->GetSelectedGroup(), false, "");
        }
    }
    if (streaming) {
        reports.push_back(FeedbackMessage::ID_STREAMING_DISCONNECTED);
    }
}

void BridgeStreamingChecker::SetConnectionLost(const std::shared_ptr<Bridge>& bridge,
                                               std::vector<FeedbackMessage::Id>& reports)
{
    EndSession(bridge, reports);
    if (bridge->IsValidIp()) {
        bridge->SetIsValidIp(false);
        reports.push_back(FeedbackMessage::ID_BRIDGE_DISCONNECTED);
    }
}

bool BridgeStreamingChecker::ReportConnectionLost(std::shared_ptr<Bridge> bridge)
{
    if (!bridge || !bridge->IsConnected()) {
        return true;
    }
    if (!TakeIdle()) {
        return false;
    }
    std::vector<FeedbackMessage::Id> reports;
    SetConnectionLost(bridge, reports);
    ReleaseIdleAndReport(reports, bridge);
    return true;
}

void BridgeStreamingChecker::CancelEventStreamRequest()
{
    int id = -1;
    {
        std::lock_guard<std::mutex> lock(streamMutex);
        if (streamOpening) {
            cancelWhenOpened = true;
        }
        id = eventStreamRequestId;
        eventStreamRequestId = -1;
    }
    if (id != -1 && httpClient) {
        httpClient->CancelHttpRequest(id);
    }
}

std::vector<FeedbackMessage::Id> BridgeStreamingChecker::CompareBridges(const std::shared_ptr<Bridge>& oldBridge,
                                                                        const std::shared_ptr<Bridge>& newBridge)
{
    std::vector<FeedbackMessage::Id> changes;
    if (!oldBridge || !newBridge) {
        return changes;
    }
    const Bridge& before = *oldBridge;
    const Bridge& after = *newBridge;
    if (!before.IsConnected() && after.IsConnected())
        changes.push_back(FeedbackMessage::ID_BRIDGE_CONNECTED);
    if (before.IsConnected() && !after.IsConnected())
        changes.push_back(FeedbackMessage::ID_BRIDGE_DISCONNECTED);
    if (!before.IsStreaming() && after.IsStreaming())
        changes.push_back(FeedbackMessage::ID_STREAMING_CONNECTED);
    if (before.IsStreaming() && !after.IsStreaming())
        changes.push_back(FeedbackMessage::ID_STREAMING_DISCONNECTED);
    if (IdentityDiffers(before, after))
        changes.push_back(FeedbackMessage::ID_BRIDGE_CHANGED);
    if (GroupListsDiffer(before.GetGroups(), after.GetGroups())) {
        changes.push_back(FeedbackMessage::ID_GROUPLIST_UPDATED);
    }
    if (LightListsDiffer(before.GetSelectedGroupLights(), after.GetSelectedGroupLights())) {
        changes.push_back(FeedbackMessage::ID_LIGHTS_UPDATED);
    }
    if (!after.IsStreaming() && LightStateDiffers(before, after)) {
        changes.push_back(FeedbackMessage::ID_GROUP_LIGHTSTATE_UPDATED);
    }
    return changes;
}

} // namespace qirstream
