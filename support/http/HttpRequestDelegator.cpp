#include "support/http/HttpRequestDelegator.h"

#include <cassert>
#include <cstdio>
#include <cstdlib>
#include <utility>

#include "support/http/HttpRequestDelegateProviderImpl.h"
#include "support/http/HttpRequestExecutor.h"

namespace support {

namespace {

std::mutex provider_mutex;
std::shared_ptr<HttpRequestDelegateProvider> installed_provider = std::make_shared<HttpRequestDelegateProviderImpl>();

}  // namespace

std::shared_ptr<HttpRequestDelegateProvider> set_http_request_delegate_provider(
    std::shared_ptr<HttpRequestDelegateProvider> provider) {
    if (!provider) {
        return nullptr;
    }
    std::lock_guard<std::mutex> lock(provider_mutex);
    std::swap(provider, installed_provider);
    return provider;
}

std::shared_ptr<HttpRequestDelegateProvider> get_http_request_delegate_provider() {
    std::lock_guard<std::mutex> lock(provider_mutex);
    return installed_provider;
}

HttpRequestDelegator::HttpRequestDelegator(const std::string& url, int connect_timeout, int receive_timeout,
                                           int request_timeout, bool logging_enabled, int security_level)
    : HttpRequest(url, connect_timeout, receive_timeout, request_timeout, logging_enabled, security_level) {
    {
        std::lock_guard<std::mutex> lock(provider_mutex);
        _delegate = installed_provider->create(url, connect_timeout, receive_timeout, request_timeout, logging_enabled,
                                               security_level);
    }
    if (_delegate == nullptr) {
        // Kept in release builds too: a delegator without a delegate cannot do anything.
        std::fprintf(stderr, "HttpRequestDelegator: assertion failed: _delegate != nullptr\n");
        std::abort();
    }
}

HttpRequestDelegator::~HttpRequestDelegator() = default;

std::string HttpRequestDelegator::get_header(const std::string& name) const {
    return _delegate->get_header(name);
}
void HttpRequestDelegator::set_header(const std::string& name, const std::string& value) {
    _delegate->set_header(name, value);
}
std::string HttpRequestDelegator::get_content_type() const {
    return _delegate->get_content_type();
}
void HttpRequestDelegator::set_content_type(const std::string& type) {
    _delegate->set_content_type(type);
}
int HttpRequestDelegator::get_connect_timeout() const {
    return _delegate->get_connect_timeout();
}
void HttpRequestDelegator::set_connect_timeout(int seconds) {
    _delegate->set_connect_timeout(seconds);
}
int HttpRequestDelegator::get_receive_timeout() const {
    return _delegate->get_receive_timeout();
}
void HttpRequestDelegator::set_receive_timeout(int seconds) {
    _delegate->set_receive_timeout(seconds);
}
int HttpRequestDelegator::get_request_timeout() const {
    return _delegate->get_request_timeout();
}
void HttpRequestDelegator::set_request_timeout(int seconds) {
    _delegate->set_request_timeout(seconds);
}
int HttpRequestDelegator::get_idle_timeout() const {
    return _delegate->get_idle_timeout();
}
void HttpRequestDelegator::set_idle_timeout(int seconds) {
    _delegate->set_idle_timeout(seconds);
}
const std::string& HttpRequestDelegator::get_proxy_address() const {
    return _delegate->get_proxy_address();
}
int HttpRequestDelegator::get_proxy_port() const {
    return _delegate->get_proxy_port();
}
void HttpRequestDelegator::set_proxy(const std::string& address, int port) {
    _delegate->set_proxy(address, port);
}
void HttpRequestDelegator::set_trusted_certificates(const std::vector<std::string>& certificates) {
    _delegate->set_trusted_certificates(certificates);
}
void HttpRequestDelegator::set_expected_common_name(const std::string& name) {
    _delegate->set_expected_common_name(name);
}
void HttpRequestDelegator::set_ssl_verification_enabled(bool enabled) {
    _delegate->set_ssl_verification_enabled(enabled);
}
void HttpRequestDelegator::set_handshake_answered_callback(std::function<void()> callback) {
    _delegate->set_handshake_answered_callback(std::move(callback));
}
void HttpRequestDelegator::set_max_body_size(std::size_t bytes) {
    _delegate->set_max_body_size(bytes);
}
std::size_t HttpRequestDelegator::get_max_body_size() const {
    return _delegate->get_max_body_size();
}
void HttpRequestDelegator::set_redirects_enabled(bool enabled) {
    _delegate->set_redirects_enabled(enabled);
}
// Each call keeps its own reference to the delegate: the completion may run before the call
// returns and release this object, which must not take the delegate away in mid-call.
int HttpRequestDelegator::do_get(HttpResponseCallback callback) {
    const std::shared_ptr<HttpRequest> delegate = _delegate;
    return delegate->do_get(std::move(callback));
}
int HttpRequestDelegator::do_post(const std::string& body, File* file, HttpResponseCallback callback) {
    const std::shared_ptr<HttpRequest> delegate = _delegate;
    return delegate->do_post(body, file, std::move(callback));
}
int HttpRequestDelegator::do_put(const std::string& body, HttpResponseCallback callback) {
    const std::shared_ptr<HttpRequest> delegate = _delegate;
    return delegate->do_put(body, std::move(callback));
}
int HttpRequestDelegator::do_delete(HttpResponseCallback callback) {
    const std::shared_ptr<HttpRequest> delegate = _delegate;
    return delegate->do_delete(std::move(callback));
}
int HttpRequestDelegator::do_request(const std::string& method, const std::string& body, File* file,
                                     HttpResponseCallback callback) {
    const std::shared_ptr<HttpRequest> delegate = _delegate;
    return delegate->do_request(method, body, file, std::move(callback));
}

void HttpRequestDelegator::set_executor(HttpRequestExecutor* new_executor) {
    _delegate->set_executor(new_executor);
    HttpRequest::set_executor(new_executor);
}

void HttpRequestDelegator::cancel() {
    _delegate->cancel();
    if (HttpRequestExecutor* holder = executor.load()) {
        holder->wait_for_removal(this);
    }
}

}  // namespace support
