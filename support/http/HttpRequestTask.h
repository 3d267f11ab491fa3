#pragma once

#include <functional>
#include <memory>
#include <string>

#include "support/http/HttpClientRequest.h"
#include "support/http/HttpRequestDelegator.h"
#include "support/http/HttpRequestError.h"
#include "support/http/IHttpResponse.h"
#include "support/jobs/JobTask.h"

namespace support {

// One HTTP GET as a task of the job machinery: keeps the error and a clone of the response,
// then reports done.
class HttpRequestTask : public JobTask {
public:
    struct Options {
        int connect_timeout = 10;
        int receive_timeout = 30;
        int request_timeout = 300;
        bool use_proxy = false;
        std::string proxy_address;
        int proxy_port = 0;
        bool ssl_verification_enabled = true;
        std::size_t max_body_size = HttpClientRequest::default_max_body_size;
        bool follow_redirects = true;
    };

    class HttpRequest : public HttpRequestDelegator {
    public:
        using HttpRequestDelegator::HttpRequestDelegator;
    };

    HttpRequestTask(const std::string& url, const Options* options);
    ~HttpRequestTask() override;

    void execute(std::function<void()> done) override;
    void stop() override;

    // Null until the request has reported.
    const HttpRequestError* get_error() const { return _error.get(); }
    const IHttpResponse* get_response() const { return _response.get(); }

    void set_connect_timeout(int seconds) { _request->set_connect_timeout(seconds); }
    void set_receive_timeout(int seconds) { _request->set_receive_timeout(seconds); }
    void set_request_timeout(int seconds) { _request->set_request_timeout(seconds); }
    void set_proxy(const std::string& address, int port) { _request->set_proxy(address, port); }

private:
    std::unique_ptr<HttpRequestError> _error;
    std::unique_ptr<HttpRequest> _request;
    std::unique_ptr<IHttpResponse> _response;
};

}  // namespace support
