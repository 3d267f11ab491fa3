#pragma once

#include "qirstream/bridge/IBridgeHttpClient.h"
#include "qirstream/retrieval/IConfigRetriever.h"
#include "qirstream/retrieval/V1ConfigParser.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <string>

namespace qirstream {

// Reads a bridge's configuration through the version 1 REST API into the
// caller's own bridge record: the public configuration (type 0) or the whole
// data store (type 1). Reports only through its result callback. Always owned
// by a shared pointer.
class ConfigRetriever : public IConfigRetriever, public std::enable_shared_from_this<ConfigRetriever> {
public:
    ConfigRetriever(std::shared_ptr<IBridgeHttpClient> httpClient, bool activationOverride, int configurationType = 1);
    ~ConfigRetriever() override = default;

    bool Execute(std::shared_ptr<Bridge> bridge, ResultCallback resultCallback,
                 FeedbackCallback feedbackCallback) override;
    void OnFeedbackMessage(const FeedbackMessage& message) override;
    bool SupportsEventing() override;
    void Refresh(ResultCallback resultCallback) override;
    void SetContactBound(std::shared_ptr<ContactBound> bound) override;

private:
    int RetrieveConfig(const std::shared_ptr<ContactBound>& bound);
    void OnResponse(const support::HttpRequestError& error, const support::IHttpResponse& response);
    void ProcessConfigResponse();
    void Finish(OperationResult result);

    int ConfigurationType;
    std::shared_ptr<IBridgeHttpClient> HttpClient;
    std::mutex Mutex;
    std::atomic<bool> Busy{false};
    std::shared_ptr<ContactBound> NextBound;
    std::string ResponseBody;
    std::shared_ptr<Bridge> RetrievedBridge;
    ResultCallback Callback;
    V1ConfigParser Parser;
};

} // namespace qirstream
