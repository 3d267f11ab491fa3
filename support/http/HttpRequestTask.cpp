#include "support/http/HttpRequestTask.h"

#include <utility>

namespace support {

HttpRequestTask::HttpRequestTask(const std::string& url, const Options* options)
    : _request(std::make_unique<HttpRequest>(url, 10, 30, 300, true, 0)) {
    if (options == nullptr) {
        return;
    }
    _request->set_connect_timeout(options->connect_timeout);
    _request->set_receive_timeout(options->receive_timeout);
    _request->set_request_timeout(options->request_timeout);
    if (options->use_proxy) {
        _request->set_proxy(options->proxy_address, options->proxy_port);
    }
    _request->set_ssl_verification_enabled(options->ssl_verification_enabled);
    _request->set_max_body_size(options->max_body_size);
    _request->set_redirects_enabled(options->follow_redirects);
}

HttpRequestTask::~HttpRequestTask() {
    _response.reset();
    _request.reset();
    _error.reset();
}

void HttpRequestTask::execute(std::function<void()> done) {
    _request->do_get([this, done = std::move(done)](const HttpRequestError& error, const IHttpResponse& response) {
        _response = response.clone();
        _error = std::make_unique<HttpRequestError>(error);
        done();
    });
}

void HttpRequestTask::stop() {
    _request->cancel();
}

}  // namespace support
