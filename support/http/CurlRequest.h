#pragma once

#include <curl/curl.h>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "support/execution/QueueDispatcher.h"
#include "support/http/HashMD5.h"
#include "support/http/HttpClientRequest.h"
#include "support/http/HttpRequestError.h"
#include "support/http/HttpResponse.h"
#include "support/http/HttpResponseCallback.h"
#include "support/http/TrustedChain.h"

typedef struct x509_store_ctx_st X509_STORE_CTX;
typedef struct ssl_st SSL;

namespace support {

// One HTTP(S) transfer of the curl client: owns its easy handle, which the constructor sets up
// completely from the record. Its libcurl and TLS callbacks run on the client's worker; its
// outcome is delivered on its own queue dispatcher, exactly once per transfer.
class CurlRequest {
public:
    CurlRequest(const HttpClientRequest& request, HttpResponseCallback callback);
    ~CurlRequest();
    CurlRequest(const CurlRequest&) = delete;
    CurlRequest& operator=(const CurlRequest&) = delete;

    // Null once the transfer has ended.
    CURL* get_handle() const { return _handle; }
    // CURLE_OK, or the result the transfer ends with without being started because its
    // set-up was refused (a header with a line break, a download file that cannot be created).
    CURLcode get_setup_result() const { return _setup_result; }

    void send_response(CURLcode code);
    void send_stream_response();
    void mark_removed();
    // True once the final outcome has been handed to the dispatcher; the worker no longer
    // touches the request after that.
    bool has_finished() const;
    // Returns once the worker has let go of the request and its final callback has run.
    void wait_for_completion();

    static HttpRequestError::ErrorCode to_error_code(CURLcode code, int status_code, bool body_empty);

private:
    static size_t on_header(char* data, size_t size, size_t count, void* request);
    static size_t on_data(char* data, size_t size, size_t count, void* request);
    static size_t on_file_data(char* data, size_t size, size_t count, void* request);
    static int on_progress(void* request, curl_off_t download_total, curl_off_t downloaded, curl_off_t upload_total,
                           curl_off_t uploaded);
    static CURLcode on_ssl_context(CURL* handle, void* ssl_context, void* request);
    static int on_verify_certificate(int preverified, X509_STORE_CTX* store_context);
    static int on_request_ready(void* request, char* primary_ip, char* local_ip, int primary_port, int local_port);
    static void on_tls_message(int write, int version, int content_type, const void* data, size_t length, SSL* ssl,
                               void* argument);

    size_t append(char* data, size_t length);
    int verify_certificate(int preverified, X509_STORE_CTX* store_context);
    void log_verification_failure(int depth, int error, const std::string& pem);
    void add_server_certificate(const std::string& pem);
    void collect_chain_without_handshake();
    void report_handshake_answered();

    void set_headers(const HttpClientRequest& request);
    void set_common_options(const HttpClientRequest& request);
    void set_tls_options(const HttpClientRequest& request);
    void rewrite_address(const HttpClientRequest& request);
    void set_body(const HttpClientRequest& request);
    void open_download(const HttpClientRequest& request);
    void refuse(CURLcode code, const std::string& reason);

    void parse_headers(HttpResponse& response) const;
    void finish_download(CURLcode& code);
    void cleanup();
    void wait_briefly_for_delivery() const;

    CURL* _handle = nullptr;
    curl_slist* _header_list = nullptr;
    curl_mime* _form = nullptr;
    std::string _header_buffer;
    std::string _body_buffer;
    HttpResponseCallback _callback;
    HttpRequestError _error;
    HttpResponse _response;
    // The worker's two signals to the caller of `cancel`. Shared, because the waiter may free
    // this request the moment a signal is set, while its setter still wakes it.
    struct Signals {
        std::atomic<bool> removed{false};
        std::atomic<bool> finished{false};
    };
    static void raise(const std::shared_ptr<Signals>& signals, std::atomic<bool> Signals::*signal);
    const std::shared_ptr<Signals> _signals = std::make_shared<Signals>();
    QueueDispatcher _dispatcher;
    std::shared_ptr<std::atomic<bool>> _delivered = std::make_shared<std::atomic<bool>>(false);
    std::shared_ptr<const TrustedChain> _trusted_chain;
    curl_slist* _connect_to = nullptr;
    std::vector<std::string> _server_certificates;
    bool _verify = true;
    bool _check_name = false;
    std::string _expected_name;
    std::vector<std::string> _trusted_texts;
    std::function<void(long long, long long, long long, long long)> _progress;
    std::function<void()> _handshake_answered;
    bool _handshake_answer_reported = false;
    bool _event_stream = false;
    bool _in_header = false;
    bool _body_started = false;
    // Downloads go to a file and event streams are handed over piece by piece: neither is held
    // in memory, so neither is limited.
    size_t _max_body_size = SIZE_MAX;
    // Why the write callback refused the reply, when it did; libcurl then writes its own text over
    // the error buffer.
    std::string _refused_reply;
    char _error_buffer[CURL_ERROR_SIZE];
    CURLcode _setup_result = CURLE_OK;

    // Downloads go to a temporary file beside the target, renamed into place on success.
    std::string _download_path;
    std::string _download_temporary;
    int _download_fd = -1;
    bool _download_failed = false;
    int64_t _downloaded_bytes = 0;
    int64_t _max_download_size = 0;
    HashMD5 _digest;
};

}  // namespace support
