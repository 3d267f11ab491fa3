#pragma once

#include <atomic>
#include <cstddef>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "support/http/File.h"
#include "support/http/HttpClientRequest.h"
#include "support/http/HttpResponseCallback.h"
#include "support/http/IHttpRequest.h"
#include "support/log/Component.h"

namespace support {

class HttpRequestExecutor;

// Every setting of an HTTP request and the calls that send it. Settings changed after a call
// affect only later calls: each call hands a snapshot to the client.
class HttpRequestBase : public IHttpRequest {
public:
    using ProgressCallback = std::function<void(long long, long long, long long, long long)>;

    HttpRequestBase(const std::string& url, int connect_timeout, int receive_timeout, int request_timeout,
                    bool logging_enabled, int security_level);
    ~HttpRequestBase() override = default;

    std::string get_header(const std::string& name) const override;
    std::string get_url() const override { return url; }
    void set_url(const std::string& new_url) override { url = new_url; }
    // The method and body of the call being reported to the HTTP monitor; empty at other times.
    std::string get_method() const override;
    std::string get_body() const override;
    void set_flag(bool value) override { flag = value; }
    bool get_flag() const override { return flag; }

    virtual void set_executor(HttpRequestExecutor* new_executor);
    virtual int get_connect_timeout() const { return connect_timeout; }
    virtual void set_connect_timeout(int seconds) { connect_timeout = seconds; }
    virtual int get_receive_timeout() const { return receive_timeout; }
    virtual void set_receive_timeout(int seconds) { receive_timeout = seconds; }
    virtual int get_request_timeout() const { return request_timeout; }
    virtual void set_request_timeout(int seconds) { request_timeout = seconds; }
    // See HttpClientRequest::idle_timeout.
    virtual int get_idle_timeout() const { return idle_timeout; }
    virtual void set_idle_timeout(int seconds) { idle_timeout = seconds; }
    virtual const std::string& get_proxy_address() const { return proxy_address; }
    virtual int get_proxy_port() const { return proxy_port; }
    virtual void set_proxy(const std::string& address, int port);
    virtual std::string get_content_type() const;
    virtual void set_content_type(const std::string& type);
    // A name or value holding a line break or NUL is kept, but a transfer carrying it is refused.
    virtual void set_header(const std::string& name, const std::string& value);
    virtual void set_bearer_token(const std::string& token);
    virtual void set_digest_authorization(const std::string& username, const std::string& realm,
                                          const std::string& nonce, const std::string& uri,
                                          const std::string& response);
    virtual int do_get(HttpResponseCallback callback);
    virtual int do_post(const std::string& body, File* file, HttpResponseCallback callback);
    virtual int do_put(const std::string& body, HttpResponseCallback callback);
    virtual int do_delete(HttpResponseCallback callback);
    virtual int do_request(const std::string& method, const std::string& body, File* file,
                           HttpResponseCallback callback);
    virtual void set_trusted_certificates(const std::vector<std::string>& certificates);
    virtual void set_expected_common_name(const std::string& name);
    virtual void set_ssl_verification_enabled(bool enabled);
    virtual void set_progress_callback(ProgressCallback callback);
    // See HttpClientRequest::handshake_answered_callback.
    virtual void set_handshake_answered_callback(std::function<void()> callback);
    virtual void set_download_file_path(const std::string& path);
    virtual void set_md5_digest_enabled(bool enabled);
    // A download to a file ends with an error once its body would exceed `bytes` (0: no limit).
    virtual void set_max_download_size(int64_t bytes);
    // The most body bytes a response may carry in memory (see HttpClientRequest).
    virtual void set_max_body_size(std::size_t bytes);
    virtual std::size_t get_max_body_size() const { return max_body_size; }
    // Off: a redirect is not followed; the redirecting response itself is the outcome.
    virtual void set_redirects_enabled(bool enabled);
    virtual int do_request_internal(const std::string& method, const std::string& body, File* file,
                                    HttpResponseCallback callback) = 0;

protected:
    bool is_logging_enabled() const { return log_component != log::Component::Silent; }

    std::string url;
    const std::string* running_method = nullptr;
    const std::string* running_body = nullptr;
    int connect_timeout;
    int receive_timeout;
    int request_timeout;
    int idle_timeout = 0;
    bool logging_enabled;
    std::string proxy_address;
    int proxy_port = 0;
    std::atomic<HttpRequestExecutor*> executor{nullptr};
    log::Component log_component;
    int security_level;
    std::unordered_map<std::string, std::string> headers;
    std::string expected_common_name;
    std::vector<std::string> trusted_certificates;
    bool ssl_verification_enabled = true;
    bool flag = false;
    ProgressCallback progress_callback;
    std::function<void()> handshake_answered_callback;
    std::string download_file_path;
    bool md5_digest_enabled = false;
    int64_t max_download_size = 0;
    std::size_t max_body_size = HttpClientRequest::default_max_body_size;
    bool redirects_enabled = true;
};

}  // namespace support
