#include "qirstream/retrieval/ConfigRetriever.h"

#include "qirstream/bridge/ContactBound.h"
#include "qirstream/model/Bridge.h"

namespace qirstream {

ConfigRetriever::ConfigRetriever(std::shared_ptr<IBridgeHttpClient> httpClient, bool activationOverride,
                                 int configurationType)
    : ConfigurationType(configurationType)
    , HttpClient(std::move(httpClient))
    , Parser(activationOverride)
{
}

bool ConfigRetriever::Execute(std::shared_ptr<Bridge> bridge, ResultCallback resultCallback, FeedbackCallback)
{
    std::shared_ptr<ContactBound> bound;
    {
        std::lock_guard<std::mutex> lock(Mutex);
        if (Busy || !bridge) {
            return false;
        }
        Busy = true;
        RetrievedBridge = bridge;
        if (bridge->IsVornV2()) {
            // A bridge that speaks version 2 is only asked for its public configuration, for good.
            ConfigurationType = 0;
        }
        Callback = std::move(resultCallback);
        bound = std::move(NextBound);
        NextBound = nullptr;
    }
    // Busy keeps other calls out; the request is sent without the lock, so an
    // answer delivered at once may start the next retrieval from its callback.
    if (RetrieveConfig(bound) == -1) {
        // The HTTP client refused the request: no answer will come, so the
        // retrieval ends here instead of leaving the retriever busy for ever.
        Finish(OPERATION_FAILED);
    }
    return true;
}

int ConfigRetriever::RetrieveConfig(const std::shared_ptr<ContactBound>& bound)
{
    const std::string url =
        ConfigurationType == 0 ? RetrievedBridge->GetConfigUrl() : RetrievedBridge->GetApiUrl(false, false);
    std::weak_ptr<ConfigRetriever> weak = shared_from_this();
    return HttpClient->ExecuteHttpRequestAsync(
        RetrievedBridge, "GET", url, "",
        [weak, bound](const support::HttpRequestError& error, const support::IHttpResponse& response) {
            if (bound) {
                bound->TakeOutcome(error);
            }
            if (auto self = weak.lock()) {
                self->OnResponse(error, response);
            }
        },
        false, bound ? bound->Preparation() : nullptr);
}

void ConfigRetriever::SetContactBound(std::shared_ptr<ContactBound> bound)
{
    std::lock_guard<std::mutex> lock(Mutex);
    NextBound = std::move(bound);
}

void ConfigRetriever::OnResponse(const support::HttpRequestError& error, const support::IHttpResponse& response)
{
    RetrievedBridge->SetLastHttpErrorCode(error.get_code());
    RetrievedBridge->SetLastCurlCode(error.get_curl_code());
    switch (error.get_code()) {
    case support::HttpRequestError::SUCCESS:
        ResponseBody = response.get_body();
        ProcessConfigResponse();
        break;
    case support::HttpRequestError::CANCELED:
        // Nobody waits for a cancelled request's result; the retriever is free again.
        Callback = nullptr;
        RetrievedBridge.reset();
        Busy = false;
        break;
    default:
        RetrievedBridge->SetIsValidIp(false);
        Finish(OPERATION_FAILED);
        break;
    }
}

void ConfigRetriever::ProcessConfigResponse()
{
    const bool parsed = Parser.ProcessConfigResponse(ResponseBody, ConfigurationType, *RetrievedBridge);
    Finish(parsed ? OPERATION_SUCCESS : OPERATION_FAILED);
}

void ConfigRetriever::Finish(OperationResult result)
{
    std::shared_ptr<Bridge> bridge = std::move(RetrievedBridge);
    if (result == OPERATION_FAILED && bridge) {
        const GroupPtr selected = bridge->FindSelectedGroup();
        if (selected && selected->IsActive() && selected->GetOwner() == bridge->GetUser()) {
            // A failed retrieval ends this application's own claim on the stream (on a copy of
            // the area that takes its place: others read the record).
            bridge->SetGroupStreaming(selected->GetId(), false, "");
        }
    }
    ResultCallback callback = std::move(Callback);
    Callback = nullptr;
    if (callback) {
        callback(result, bridge);
    }
    Busy = false;
}

void ConfigRetriever::OnFeedbackMessage(const FeedbackMessage&) {}

bool ConfigRetriever::SupportsEventing()
{
    return false;
}

void ConfigRetriever::Refresh(ResultCallback) {}

} // namespace qirstream
