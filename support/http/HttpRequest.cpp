#include "support/http/HttpRequest.h"

#include <chrono>
#include <cstdlib>
#include <mutex>
#include <utility>

#include "support/http/CurlHttpClient.h"
#include "support/http/HttpMonitor.h"
#include "support/http/HttpRequestExecutor.h"
#include "support/http/HttpSwitches.h"
#include "support/http/LogRedaction.h"
#include "support/http/TrustTable.h"
#include "support/log/Log.h"

namespace support {

namespace {

std::mutex default_client_mutex;
std::shared_ptr<IHttpClient> default_client;

}  // namespace

HttpRequest::HttpRequest(const std::string& url, int connect_timeout, int receive_timeout, int request_timeout,
                         bool logging_enabled, int security_level)
    : HttpRequestBase(url, connect_timeout, receive_timeout, request_timeout, logging_enabled, security_level),
      client(get_default_http_client()) {}

HttpRequest::~HttpRequest() {
    HttpRequest::cancel();
}

namespace {

// At exit the default client goes first, while the TLS library still works: its worker closes
// its connections and frees its thread's TLS state, then the shared session store is freed.
// Registered after the first client set up libcurl (and with it the TLS library, whose own exit
// handler is therefore registered earlier and runs later). A client that something still holds
// (a request never released) is not freed, but its worker is stopped all the same: no thread may
// run TLS code while the library cleans up.
void release_http_state_at_exit() {
    std::shared_ptr<IHttpClient> last;
    {
        std::lock_guard<std::mutex> lock(default_client_mutex);
        last = std::move(default_client);
    }
    last.reset();
    CurlHttpClient::shutdown_all();
    CurlHttpClient::release_shared_sessions_after_shutdown();
}

void release_http_state_at_exit_once() {
    static std::once_flag exit_release;
    std::call_once(exit_release, [] { std::atexit(&release_http_state_at_exit); });
}

}  // namespace

std::shared_ptr<IHttpClient> HttpRequest::get_default_http_client() {
    std::lock_guard<std::mutex> lock(default_client_mutex);
    if (!default_client) {
        default_client = std::make_shared<CurlHttpClient>();
        release_http_state_at_exit_once();
    }
    return default_client;
}

void HttpRequest::set_default_http_client(std::shared_ptr<IHttpClient> new_client) {
    std::lock_guard<std::mutex> lock(default_client_mutex);
    default_client = std::move(new_client);
}

void HttpRequest::reset_default_http_client() {
    std::lock_guard<std::mutex> lock(default_client_mutex);
    default_client = std::make_shared<CurlHttpClient>();
    release_http_state_at_exit_once();
}

HttpClientRequest HttpRequest::make_client_request(const std::string& method, const std::string& body,
                                                   File* file) const {
    HttpClientRequest record;
    record.url = url;
    record.proxy = proxy_address;
    record.proxy_port = proxy_port;
    record.connect_timeout = connect_timeout;
    record.timeout = request_timeout;
    record.idle_timeout = idle_timeout;
    record.headers = headers;
    record.method = method;
    record.body = body;
    record.file = file;
    record.common_name = expected_common_name;
    record.trusted_certificates = trusted_certificates;
    record.verify_ssl = ssl_verification_enabled;
    record.progress_callback = progress_callback;
    record.handshake_answered_callback = handshake_answered_callback;
    record.download_path = download_file_path;
    record.generate_md5 = md5_digest_enabled;
    record.max_download_size = max_download_size;
    record.max_body_size = max_body_size;
    record.follow_redirects = redirects_enabled;
    if (record.trusted_certificates.empty()) {
        record.trusted_certificates = get_trusted_certificates_for_url(url);
    }
    if (is_ssl_verification_disabled()) {
        record.verify_ssl = false;
    }
    return record;
}

int HttpRequest::do_request_internal(const std::string& method, const std::string& body, File* file,
                                     HttpResponseCallback callback) {
    if (is_logging_enabled() && log::Log::instance.accepts(log_component, log::Level::Debug)) {
        log::Log::instance << log_component << log::Level::Debug << "HttpRequest: url: " << redact_url(url)
                           << ", method: " << method << ", body: " << redact_body(body) << log::endl;
    }
    if (file != nullptr) {
        set_content_type("multipart/form-data");
    }
    const HttpClientRequest record = make_client_request(method, body, file);
    auto handler = [this, callback = std::move(callback)](const HttpRequestError& error,
                                                          const IHttpResponse& response) {
        // The body may be large: it is copied and masked only for a line that is written.
        if (is_logging_enabled() && log::Log::instance.accepts(log_component, log::Level::Debug)) {
            log::Log::instance << log_component << log::Level::Debug << "HttpRequest: " << error.get_message()
                               << ", status: " << static_cast<unsigned int>(response.get_status_code())
                               << ", body: " << redact_body(response.get_body()) << log::endl;
        }
        notify_response(error, response);
        callback(error, response);
    };
    std::lock_guard<std::mutex> lock(mutex);
    if (transfer != nullptr) {
        client->cancel(transfer);
    }
    transfer = client->execute(record, std::move(handler));
    return 0;
}

void HttpRequest::notify_response(const HttpRequestError& error, const IHttpResponse& response) {
    if (security_level != 1) {
        HttpMonitor::notify_response_received(error, response);
    }
}

void HttpRequest::cancel_transfer() {
    std::lock_guard<std::mutex> lock(mutex);
    if (transfer != nullptr) {
        client->cancel(transfer);
        transfer = nullptr;
    }
}

void HttpRequest::cancel() {
    cancel_transfer();
    // The executor may start another attempt before it lets go (one that was queued, or a retry):
    // that transfer is ended too, once it has begun.
    for (HttpRequestExecutor* holder = executor.load(); holder != nullptr; holder = executor.load()) {
        if (holder->wait_for_removal(this, std::chrono::milliseconds(50))) {
            return;
        }
        cancel_transfer();
    }
}

}  // namespace support
