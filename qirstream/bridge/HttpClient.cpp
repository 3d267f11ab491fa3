#include "qirstream/bridge/HttpClient.h"

#include "support/execution/DefaultThreadPool.h"
#include "support/execution/DeleteLater.h"
#include "support/execution/Provider.h"

#include <algorithm>
#include <atomic>

namespace qirstream {

namespace {

std::atomic<int> nextRequestId{0};

const char* const eventStreamHeader = "Accept";
const char* const eventStreamValue = "text/event-stream";

// Cancels and frees a request off the calling thread: the caller may be running inside that
// request's own completion, where cancelling at once would wait for itself.
void CancelLater(IHttpClient::HttpRequest* request)
{
    support::delete_later(request);
}

struct CompletionHandler {
    std::shared_ptr<HttpRequestInfo> record;
    IHttpClient::HttpRequest* request;
    IHttpClient::ResponseCallback callback;
    std::shared_ptr<support::ThreadPool> pool;
    std::weak_ptr<HttpClient::Data> weakData;
    int requestId;
    bool eventStream;

    void operator()(const support::HttpRequestError& error, const support::IHttpResponse& response) const
    {
        // The callback may free this handler, and the error and response it was given: when it lets
        // go of the client's last owner while the process exits, the request (and the transfer that
        // holds all three) is freed at once, on this thread. Only the copy is used, which keeps the
        // record and the callback alive, and nothing the callback was given is read after it.
        const CompletionHandler held = *this;
        held.Complete(error, response);
    }

    void Complete(const support::HttpRequestError& error, const support::IHttpResponse& response) const
    {
        auto data = weakData.lock();
        if (!data) {
            return;
        }
        const auto code = error.get_code();
        record->SetSuccess(false);
        if (code == support::HttpRequestError::SUCCESS) {
            record->SetResponse(response.get_body());
            record->SetStatusCode(response.get_status_code());
            record->SetSuccess(true);
        }
        {
            std::lock_guard<std::mutex> lock(data->lock);
            if (data->closing) {
                return;
            }
        }
        if (callback) {
            callback(error, response);
        }
        if (code == support::HttpRequestError::CANCELED) {
            record->Finish();
            return;
        }
        if (eventStream && record->GetSuccess()) {
            return;
        }
        record->Finish();
        Unlist(*data);
    }

    void Unlist(HttpClient::Data& data) const
    {
        std::lock_guard<std::mutex> lock(data.lock);
        auto& running = data.runningRequests;
        auto found = std::find_if(running.begin(), running.end(), [this](const auto& entry) {
            return entry.first == requestId && entry.second == request;
        });
        if (found != running.end()) {
            running.erase(found);
            support::delete_later(request);
        }
    }
};

} // namespace

HttpClient::HttpClient()
    : data(std::make_shared<Data>())
{
}

HttpClient::~HttpClient()
{
    for (;;) {
        std::vector<std::pair<int, HttpRequest*>> running;
        {
            std::lock_guard<std::mutex> lock(data->lock);
            data->closing = true;
            running.swap(data->runningRequests);
        }
        if (running.empty()) {
            break;
        }
        for (auto& entry : running) {
            CancelLater(entry.second);
        }
    }
    data.reset();
}

void HttpClient::Execute(std::shared_ptr<HttpRequestInfo> request)
{
    bool inFlightElsewhere = false;
    if (Start(request, {}, inFlightElsewhere) == -1 && !inFlightElsewhere) {
        // Closing or no thread pool: the record never started and nothing will finish it.
        return;
    }
    request->WaitUntilFinished();
}

int HttpClient::ExecuteAsync(std::shared_ptr<HttpRequestInfo> request, ResponseCallback callback)
{
    bool inFlightElsewhere = false;
    return Start(std::move(request), std::move(callback), inFlightElsewhere);
}

int HttpClient::Start(std::shared_ptr<HttpRequestInfo> request, ResponseCallback callback, bool& inFlightElsewhere)
{
    auto pool = support::Provider<std::shared_ptr<support::ThreadPool>, support::detail::DefaultContext>::get();
    if (!pool || !request) {
        return -1;
    }
    std::unique_lock<std::mutex> lock(data->lock);
    if (data->closing) {
        return -1;
    }
    if (!request->TryStart()) {
        inFlightElsewhere = true;
        return -1;
    }
    auto* httpRequest =
        new HttpRequest(request->GetUrl(), request->GetConnectTimeout(), request->GetReceiveTimeout(),
                        request->GetRequestTimeout(), request->GetLoggingEnabled(), request->GetSecurityLevel());
    if (!request->GetToken().empty()) {
        httpRequest->set_bearer_token(request->GetToken());
    }
    httpRequest->set_ssl_verification_enabled(request->GetSslVerificationEnabled());
    httpRequest->set_expected_common_name(request->GetExpectedCommonName());
    httpRequest->set_trusted_certificates(request->GetTrustedCertificates());
    httpRequest->set_idle_timeout(request->GetIdleTimeout());
    httpRequest->set_max_body_size(request->GetMaxResponseSize());
    httpRequest->set_handshake_answered_callback(request->GetHandshakeAnsweredCallback());
    bool eventStream = false;
    for (const auto& [name, value] : request->GetHeader()) {
        httpRequest->set_header(name, value);
        if (!eventStream && name == eventStreamHeader && value == eventStreamValue) {
            eventStream = true;
        }
    }
    const int requestId = nextRequestId.fetch_add(1);
    CompletionHandler handler{request, httpRequest, std::move(callback), pool, data, requestId, eventStream};
    // Listed before it starts, so that its completion finds it; started without the client's
    // lock, which the completion takes, so the two locks are never nested the other way round.
    data->runningRequests.emplace_back(requestId, httpRequest);
    lock.unlock();
    httpRequest->do_request(request->GetMethod(), request->GetBody(), nullptr, handler);
    return requestId;
}

void HttpClient::CancelRequest(int requestId)
{
    HttpRequest* found = nullptr;
    {
        std::lock_guard<std::mutex> lock(data->lock);
        auto& running = data->runningRequests;
        auto entry = std::find_if(running.begin(), running.end(),
                                  [requestId](const auto& item) { return item.first == requestId; });
        if (entry == running.end()) {
            return;
        }
        found = entry->second;
        running.erase(entry);
    }
    CancelLater(found);
}

std::shared_ptr<IHttpClient::HttpRequest> HttpClient::CreateHttpRequest(const std::string& url, int connectTimeout,
                                                                        int receiveTimeout, int requestTimeout,
                                                                        bool loggingEnabled, int securityLevel)
{
    return std::make_shared<HttpRequest>(url, connectTimeout, receiveTimeout, requestTimeout, loggingEnabled,
                                         securityLevel);
}

} // namespace qirstream
