#pragma once

#include <memory>
#include <mutex>

#include "support/http/HttpRequest.h"
#include "support/http/HttpRequestDelegateProvider.h"

namespace support {

// A request that hands every operation touching the transfer to a delegate request made by
// the installed provider when the delegator is constructed.
class HttpRequestDelegator : public HttpRequest {
public:
    HttpRequestDelegator(const std::string& url, int connect_timeout, int receive_timeout, int request_timeout,
                         bool logging_enabled, int security_level);
    ~HttpRequestDelegator() override;

    std::string get_header(const std::string& name) const override;
    void set_header(const std::string& name, const std::string& value) override;
    std::string get_content_type() const override;
    void set_content_type(const std::string& type) override;
    int get_connect_timeout() const override;
    void set_connect_timeout(int seconds) override;
    int get_receive_timeout() const override;
    void set_receive_timeout(int seconds) override;
    int get_request_timeout() const override;
    void set_request_timeout(int seconds) override;
    int get_idle_timeout() const override;
    void set_idle_timeout(int seconds) override;
    const std::string& get_proxy_address() const override;
    int get_proxy_port() const override;
    void set_proxy(const std::string& address, int port) override;
    void set_trusted_certificates(const std::vector<std::string>& certificates) override;
    void set_expected_common_name(const std::string& name) override;
    void set_ssl_verification_enabled(bool enabled) override;
    void set_handshake_answered_callback(std::function<void()> callback) override;
    void set_max_body_size(std::size_t bytes) override;
    std::size_t get_max_body_size() const override;
    void set_redirects_enabled(bool enabled) override;
    int do_get(HttpResponseCallback callback) override;
    int do_post(const std::string& body, File* file, HttpResponseCallback callback) override;
    int do_put(const std::string& body, HttpResponseCallback callback) override;
    int do_delete(HttpResponseCallback callback) override;
    int do_request(const std::string& method, const std::string& body, File* file,
                   HttpResponseCallback callback) override;
    void set_executor(HttpRequestExecutor* new_executor) override;
    void cancel() override;

    const std::shared_ptr<HttpRequest>& get_delegate() const { return _delegate; }

private:
    std::shared_ptr<HttpRequest> _delegate;
};

}  // namespace support
