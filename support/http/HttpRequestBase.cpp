#include "support/http/HttpRequestBase.h"

#include <cstdio>
#include <utility>

#include "support/http/HttpMonitor.h"
#include "support/log/Log.h"

namespace support {

HttpRequestBase::HttpRequestBase(const std::string& url, int connect_timeout, int receive_timeout, int request_timeout,
                                 bool logging_enabled, int security_level)
    : url(url),
      connect_timeout(connect_timeout),
      receive_timeout(receive_timeout),
      request_timeout(request_timeout),
      logging_enabled(logging_enabled),
      log_component(logging_enabled ? log::Component::Network : log::Component::Silent),
      security_level(security_level) {}

std::string HttpRequestBase::get_header(const std::string& name) const {
    auto found = headers.find(name);
    return found == headers.end() ? std::string() : found->second;
}

std::string HttpRequestBase::get_method() const {
    return running_method != nullptr ? *running_method : std::string();
}

std::string HttpRequestBase::get_body() const {
    return running_body != nullptr ? *running_body : std::string();
}

void HttpRequestBase::set_executor(HttpRequestExecutor* new_executor) {
    executor = new_executor;
}

void HttpRequestBase::set_proxy(const std::string& address, int port) {
    proxy_address = address;
    proxy_port = port;
}

std::string HttpRequestBase::get_content_type() const {
    return get_header("Content-Type");
}

void HttpRequestBase::set_content_type(const std::string& type) {
    set_header("Content-Type", type);
}

void HttpRequestBase::set_header(const std::string& name, const std::string& value) {
    const std::string forbidden("\r\n\0", 3);
    if (name.find_first_of(forbidden) != std::string::npos || value.find_first_of(forbidden) != std::string::npos) {
        log::Log::instance << log_component << log::Level::Error
                           << "HttpRequest: header holds a line break or NUL, requests carrying it are refused"
                           << log::endl;
    }
    headers[name] = value;
}

void HttpRequestBase::set_bearer_token(const std::string& token) {
    set_header("Authorization", "Bearer " + token);
}

void HttpRequestBase::set_digest_authorization(const std::string& username, const std::string& realm,
                                               const std::string& nonce, const std::string& uri,
                                               const std::string& response) {
    set_header("Authorization", "Digest username=\"" + username + "\", realm=\"" + realm + "\", nonce=\"" + nonce +
                                    "\", uri=\"" + uri + "\", response=\"" + response + "\"");
}

int HttpRequestBase::do_get(HttpResponseCallback callback) {
    return do_request("GET", "", nullptr, std::move(callback));
}

int HttpRequestBase::do_post(const std::string& body, File* file, HttpResponseCallback callback) {
    return do_request("POST", body, file, std::move(callback));
}

int HttpRequestBase::do_put(const std::string& body, HttpResponseCallback callback) {
    return do_request("PUT", body, nullptr, std::move(callback));
}

int HttpRequestBase::do_delete(HttpResponseCallback callback) {
    return do_request("DELETE", "", nullptr, std::move(callback));
}

int HttpRequestBase::do_request(const std::string& method, const std::string& body, File* file,
                                HttpResponseCallback callback) {
    const int result = do_request_internal(method, body, file, callback);
    struct RunningCall {
        HttpRequestBase& request;
        ~RunningCall() {
            request.running_method = nullptr;
            request.running_body = nullptr;
        }
    } running_call{*this};
    running_method = &method;
    running_body = &body;
    HttpMonitor::notify_request_performed(*this, result);
    return result;
}

void HttpRequestBase::set_trusted_certificates(const std::vector<std::string>& certificates) {
    trusted_certificates = certificates;
}

void HttpRequestBase::set_expected_common_name(const std::string& name) {
    expected_common_name = name;
}

void HttpRequestBase::set_ssl_verification_enabled(bool enabled) {
    ssl_verification_enabled = enabled;
}

void HttpRequestBase::set_progress_callback(ProgressCallback callback) {
    progress_callback = std::move(callback);
}

void HttpRequestBase::set_handshake_answered_callback(std::function<void()> callback) {
    handshake_answered_callback = std::move(callback);
}

void HttpRequestBase::set_download_file_path(const std::string& path) {
    download_file_path = path;
}

void HttpRequestBase::set_max_download_size(int64_t bytes) {
    max_download_size = bytes;
}

void HttpRequestBase::set_md5_digest_enabled(bool enabled) {
    md5_digest_enabled = enabled;
}

void HttpRequestBase::set_max_body_size(std::size_t bytes) {
    max_body_size = bytes;
}

void HttpRequestBase::set_redirects_enabled(bool enabled) {
    redirects_enabled = enabled;
}

}  // namespace support
