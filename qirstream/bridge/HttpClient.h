#pragma once

#include "qirstream/bridge/IHttpClient.h"

#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace qirstream {

// Runs request records through the infrastructure HTTP layer and keeps every running request
// under its id until it ends. Completions hold only a weak reference to the client's state, so
// they do nothing once the client is gone.
class HttpClient : public IHttpClient {
public:
    HttpClient();
    ~HttpClient() override;
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    void Execute(std::shared_ptr<HttpRequestInfo> request) override;
    int ExecuteAsync(std::shared_ptr<HttpRequestInfo> request, ResponseCallback callback) override;
    void CancelRequest(int requestId) override;
    std::shared_ptr<HttpRequest> CreateHttpRequest(const std::string& url, int connectTimeout, int receiveTimeout,
                                                   int requestTimeout, bool loggingEnabled, int securityLevel) override;

    struct Data {
        std::mutex lock;
        bool closing = false;
        std::vector<std::pair<int, HttpRequest*>> runningRequests;
    };

private:
    int Start(std::shared_ptr<HttpRequestInfo> request, ResponseCallback callback, bool& inFlightElsewhere);

    std::shared_ptr<Data> data;
};

} // namespace qirstream
