#pragma once

#include "qirstream/bridge/HttpRequestInfo.h"
#include "support/http/HttpRequestDelegator.h"
#include "support/http/HttpRequestError.h"
#include "support/http/IHttpResponse.h"

#include <functional>
#include <memory>
#include <string>

namespace qirstream {

// The streaming SDK's HTTP transport: runs request records and reports their completions.
class IHttpClient {
public:
    using ResponseCallback = std::function<void(const support::HttpRequestError&, const support::IHttpResponse&)>;

    // A request of the HTTP layer as this client makes it.
    class HttpRequest : public support::HttpRequestDelegator {
    public:
        using support::HttpRequestDelegator::HttpRequestDelegator;
    };

    virtual ~IHttpClient() = default;

    // Runs the record and returns once it is finished (or at once when it could not start).
    virtual void Execute(std::shared_ptr<HttpRequestInfo> request) = 0;
    // Starts the record; returns its request id, or -1 when nothing was started.
    virtual int ExecuteAsync(std::shared_ptr<HttpRequestInfo> request, ResponseCallback callback) = 0;
    virtual void CancelRequest(int requestId) = 0;
    virtual std::shared_ptr<HttpRequest> CreateHttpRequest(const std::string& url, int connectTimeout,
                                                           int receiveTimeout, int requestTimeout, bool loggingEnabled,
                                                           int securityLevel) = 0;
};

} // namespace qirstream
