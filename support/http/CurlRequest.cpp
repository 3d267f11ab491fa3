#include "support/http/CurlRequest.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509_vfy.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include "support/helpers/StringHelpers.h"
#include "support/http/CertificateText.h"
#include "support/http/HttpSwitches.h"
#include "support/http/TrustedChain.h"
#include "support/log/Log.h"

namespace support {

namespace {

using log::Component;
using log::Level;

log::Log& network_log(Level level) {
    return log::Log::instance << Component::Network << level;
}

constexpr long max_redirects = 5;
// The header lines of a response (and of the responses before it, on redirects) in all.
constexpr size_t max_header_size = 256 * 1024;

bool has_line_break_or_nul(const std::string& text) {
    return text.find_first_of(std::string("\r\n\0", 3)) != std::string::npos;
}

bool is_host_name(const std::string& name) {
    return !name.empty() && std::all_of(name.begin(), name.end(),
                                        [](unsigned char c) { return std::isalnum(c) || c == '-' || c == '.'; });
}

// An HTTPS URL whose host is an IPv4 address literal, cut into the address, the port part
// (":" and digits, or empty) and the rest (path, query and fragment).
struct NumericHttpsUrl {
    std::string address;
    std::string port_part;
    std::string rest;
};

bool parse_numeric_https_url(const std::string& url, NumericHttpsUrl& parsed) {
    const std::string scheme = "https://";
    if (url.compare(0, scheme.size(), scheme) != 0) {
        return false;
    }
    const size_t authority_end = std::min(url.find_first_of("/?#", scheme.size()), url.size());
    const std::string authority = url.substr(scheme.size(), authority_end - scheme.size());
    const size_t colon = authority.find(':');
    const std::string host = authority.substr(0, colon);
    in_addr address{};
    if (inet_pton(AF_INET, host.c_str(), &address) != 1) {
        return false;
    }
    if (colon != std::string::npos) {
        const std::string digits = authority.substr(colon + 1);
        if (digits.empty() || digits.size() > 5 ||
            !std::all_of(digits.begin(), digits.end(), [](unsigned char c) { return std::isdigit(c); }) ||
            std::stoi(digits) == 0 || std::stoi(digits) > 65535) {
            return false;
        }
        parsed.port_part = ":" + digits;
    }
    parsed.address = host;
    parsed.rest = url.substr(authority_end);
    return true;
}

int request_index() {
    static const int index = SSL_CTX_get_ex_new_index(0, nullptr, nullptr, nullptr, nullptr);
    return index;
}

std::string certificate_pem(X509* certificate) {
    unsigned char* der = nullptr;
    const int length = i2d_X509(certificate, &der);
    if (length <= 0) {
        return {};
    }
    std::string pem = der_to_pem(der, static_cast<size_t>(length));
    OPENSSL_free(der);
    return pem;
}

bool der_has_common_name(X509* certificate, const std::string& name) {
    unsigned char* der = nullptr;
    const int length = i2d_X509(certificate, &der);
    if (length <= 0) {
        return false;
    }
    mbedtls_x509_crt parsed;
    mbedtls_x509_crt_init(&parsed);
    const bool found = mbedtls_x509_crt_parse_der(&parsed, der, static_cast<size_t>(length)) == 0 &&
                       certificate_has_common_name(&parsed, name);
    mbedtls_x509_crt_free(&parsed);
    OPENSSL_free(der);
    return found;
}

}  // namespace

CurlRequest::CurlRequest(const HttpClientRequest& request, HttpResponseCallback callback)
    : _callback(std::move(callback)),
      _dispatcher(true),
      _verify(request.verify_ssl),
      _expected_name(request.common_name),
      _trusted_texts(request.trusted_certificates),
      _progress(request.progress_callback),
      _handshake_answered(request.handshake_answered_callback) {
    _error_buffer[0] = 0;
    _handle = curl_easy_init();
    if (_handle == nullptr) {
        refuse(CURLE_OUT_OF_MEMORY, "cannot create a transfer");
        return;
    }
    set_headers(request);
    set_common_options(request);
    set_tls_options(request);
    if (!request.common_name.empty()) {
        rewrite_address(request);
    }
    if (!request.proxy.empty()) {
        curl_easy_setopt(_handle, CURLOPT_PROXY, request.proxy.c_str());
        curl_easy_setopt(_handle, CURLOPT_PROXYPORT, static_cast<long>(request.proxy_port));
    }
    if (request.method == "POST" || request.method == "PUT") {
        set_body(request);
    }
    if (has_line_break_or_nul(request.method) || request.method.find(' ') != std::string::npos) {
        refuse(CURLE_BAD_FUNCTION_ARGUMENT, "method rejected");
    }
    if (!request.download_path.empty() && _setup_result == CURLE_OK) {
        open_download(request);
    }
    _body_started = false;
    _in_header = false;
}

CurlRequest::~CurlRequest() {
    cleanup();
    if (_download_fd >= 0) {
        ::close(_download_fd);
        ::unlink(_download_temporary.c_str());
    }
}

void CurlRequest::refuse(CURLcode code, const std::string& reason) {
    if (_setup_result == CURLE_OK) {
        _setup_result = code;
        std::snprintf(_error_buffer, sizeof(_error_buffer), "%s", reason.c_str());
    }
}

void CurlRequest::set_headers(const HttpClientRequest& request) {
    for (const auto& [name, value] : request.headers) {
        if (has_line_break_or_nul(name) || has_line_break_or_nul(value)) {
            refuse(CURLE_BAD_FUNCTION_ARGUMENT, "header rejected: line break or NUL in a header");
            continue;
        }
        _header_list = curl_slist_append(_header_list, (name + ": " + value).c_str());
    }
    if (_header_list != nullptr) {
        curl_easy_setopt(_handle, CURLOPT_HTTPHEADER, _header_list);
    }
    auto accept = request.headers.find("Accept");
    _event_stream = accept != request.headers.end() && accept->second == "text/event-stream";
}

void CurlRequest::set_common_options(const HttpClientRequest& request) {
    const bool https = request.url.compare(0, 8, "https://") == 0;
    curl_easy_setopt(_handle, CURLOPT_URL, request.url.c_str());
    curl_easy_setopt(_handle, CURLOPT_CUSTOMREQUEST, request.method.c_str());
    curl_easy_setopt(_handle, CURLOPT_HEADERDATA, this);
    curl_easy_setopt(_handle, CURLOPT_WRITEDATA, this);
    curl_easy_setopt(_handle, CURLOPT_HEADERFUNCTION, &CurlRequest::on_header);
    curl_easy_setopt(_handle, CURLOPT_WRITEFUNCTION,
                     request.download_path.empty() ? &CurlRequest::on_data : &CurlRequest::on_file_data);
    curl_easy_setopt(_handle, CURLOPT_CONNECTTIMEOUT, static_cast<long>(request.connect_timeout));
    curl_easy_setopt(_handle, CURLOPT_TIMEOUT, static_cast<long>(request.timeout));
    // "Slower than a byte a second for that long": a handle kept from an earlier transfer is set too.
    curl_easy_setopt(_handle, CURLOPT_LOW_SPEED_LIMIT, request.idle_timeout > 0 ? 1L : 0L);
    curl_easy_setopt(_handle, CURLOPT_LOW_SPEED_TIME, static_cast<long>(std::max(request.idle_timeout, 0)));
    curl_easy_setopt(_handle, CURLOPT_NOSIGNAL, 1L);
#if LIBCURL_VERSION_NUM >= 0x075700
    // A transfer that times out while its name lookup still runs ends at its time-out: without this
    // libcurl waits for the lookup's thread (up to the system resolver's own time-out, ten seconds
    // with a name server that never answers), and every other transfer of the client waits with it.
    // The lookup's thread is left to end by itself.
    curl_easy_setopt(_handle, CURLOPT_QUICK_EXIT, 1L);
#endif
    curl_easy_setopt(_handle, CURLOPT_PROTOCOLS_STR, "http,https");
    // Redirects, when wanted, are followed, but never more than a few, and never from HTTPS to
    // plain HTTP.
    curl_easy_setopt(_handle, CURLOPT_FOLLOWLOCATION, request.follow_redirects ? 1L : 0L);
    curl_easy_setopt(_handle, CURLOPT_MAXREDIRS, max_redirects);
    curl_easy_setopt(_handle, CURLOPT_REDIR_PROTOCOLS_STR, https ? "https" : "http,https");
    if (request.download_path.empty() && !_event_stream) {
        _max_body_size = request.max_body_size;
        // A declared length over the limit ends the transfer before any of the body is read.
        curl_easy_setopt(_handle, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(_max_body_size));
    }
    curl_easy_setopt(_handle, CURLOPT_ERRORBUFFER, _error_buffer);
    if (is_http2_enabled()) {
        curl_easy_setopt(_handle, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_2_0));
        curl_easy_setopt(_handle, CURLOPT_PIPEWAIT, 1L);
    }
    if (_event_stream) {
        curl_easy_setopt(_handle, CURLOPT_TCP_KEEPALIVE, 1L);
        curl_easy_setopt(_handle, CURLOPT_TCP_KEEPIDLE, 15L);
        curl_easy_setopt(_handle, CURLOPT_TCP_KEEPINTVL, 15L);
    }
    if (!is_connection_reuse_enabled()) {
        curl_easy_setopt(_handle, CURLOPT_FORBID_REUSE, 1L);
    }
    if (_progress) {
        curl_easy_setopt(_handle, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(_handle, CURLOPT_XFERINFOFUNCTION, &CurlRequest::on_progress);
        curl_easy_setopt(_handle, CURLOPT_XFERINFODATA, this);
    }
}

void CurlRequest::set_tls_options(const HttpClientRequest& request) {
    _trusted_chain = TrustedChain::for_texts(request.trusted_certificates);
    // Only the request's own certificates are trusted: libcurl's default bundle and folder are
    // switched off, and the certificates are handed over as its CA blob, which also keeps TLS
    // sessions from being resumed across requests that trust different certificates.
    curl_easy_setopt(_handle, CURLOPT_CAINFO, nullptr);
    curl_easy_setopt(_handle, CURLOPT_CAPATH, nullptr);
    const std::string& bundle = _trusted_chain->bundle();
    if (!bundle.empty()) {
        curl_blob blob{const_cast<char*>(bundle.data()), bundle.size(), CURL_BLOB_COPY};
        curl_easy_setopt(_handle, CURLOPT_CAINFO_BLOB, &blob);
    }
    curl_easy_setopt(_handle, CURLOPT_SSL_CTX_FUNCTION, &CurlRequest::on_ssl_context);
    curl_easy_setopt(_handle, CURLOPT_SSL_CTX_DATA, this);
    curl_easy_setopt(_handle, CURLOPT_PREREQFUNCTION, &CurlRequest::on_request_ready);
    curl_easy_setopt(_handle, CURLOPT_PREREQDATA, this);
    curl_easy_setopt(_handle, CURLOPT_SSLVERSION, static_cast<long>(CURL_SSLVERSION_TLSv1_2));
    if (!_verify) {
        curl_easy_setopt(_handle, CURLOPT_SSL_VERIFYPEER, 0L);
        curl_easy_setopt(_handle, CURLOPT_SSL_VERIFYHOST, 0L);
    }
}

void CurlRequest::rewrite_address(const HttpClientRequest& request) {
    NumericHttpsUrl url;
    if (!parse_numeric_https_url(request.url, url)) {
        return;
    }
    // The expected name goes into the URL and the connect-to entry, so it must be a host name.
    if (!is_host_name(request.common_name)) {
        refuse(CURLE_URL_MALFORMAT, "expected common name is not a host name");
        return;
    }
    _check_name = true;
    if (!request.proxy.empty()) {
        // Through a proxy the URL keeps the address; the verification callback alone checks
        // the name, so libcurl's own check against the address is off. libcurl keys its
        // connections and TLS sessions by the address, not by the expected name, so neither may
        // be reused: a resumed session or a kept connection would skip the name check.
        curl_easy_setopt(_handle, CURLOPT_SSL_VERIFYHOST, 0L);
        curl_easy_setopt(_handle, CURLOPT_SSL_SESSIONID_CACHE, 0L);
        curl_easy_setopt(_handle, CURLOPT_FORBID_REUSE, 1L);
        return;
    }
    const std::string port_part = url.port_part.empty() ? ":443" : url.port_part;
    _header_list = curl_slist_append(_header_list, ("Host: " + url.address + url.port_part).c_str());
    curl_easy_setopt(_handle, CURLOPT_HTTPHEADER, _header_list);
    curl_easy_setopt(_handle, CURLOPT_URL, ("https://" + request.common_name + port_part + url.rest).c_str());
    _connect_to = curl_slist_append(nullptr, (request.common_name + port_part + ":" + url.address).c_str());
    curl_easy_setopt(_handle, CURLOPT_CONNECT_TO, _connect_to);
}

void CurlRequest::set_body(const HttpClientRequest& request) {
    if (request.file != nullptr) {
        _form = curl_mime_init(_handle);
        curl_mimepart* part = curl_mime_addpart(_form);
        curl_mime_name(part, "file");
        curl_mime_filename(part, "file.fw");
        curl_mime_data(part, request.file->data(), request.file->length());
        curl_easy_setopt(_handle, CURLOPT_MIMEPOST, _form);
        return;
    }
    curl_easy_setopt(_handle, CURLOPT_POSTFIELDSIZE, static_cast<long>(request.body.size()));
    curl_easy_setopt(_handle, CURLOPT_COPYPOSTFIELDS, request.body.c_str());
}

void CurlRequest::open_download(const HttpClientRequest& request) {
    _download_path = request.download_path;
    _downloaded_bytes = 0;
    _max_download_size = request.max_download_size;
    if (_max_download_size > 0) {
        // A declared length above the limit ends the transfer before the body; the write
        // callback holds the limit when no length is declared.
        curl_easy_setopt(_handle, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(_max_download_size));
    }
    std::string pattern = _download_path + ".XXXXXX";
    _download_fd = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (_download_fd < 0) {
        refuse(CURLE_WRITE_ERROR, "cannot create download file " + _download_path + ": " + std::strerror(errno));
        return;
    }
    _download_temporary = pattern;
    if (request.generate_md5) {
        _digest.Init();
    }
}

size_t CurlRequest::on_header(char* data, size_t size, size_t count, void* request) {
    auto* self = static_cast<CurlRequest*>(request);
    self->_in_header = true;
    const size_t accepted = on_data(data, size, count, request);
    self->_in_header = false;
    return accepted;
}

size_t CurlRequest::on_data(char* data, size_t size, size_t count, void* request) {
    return static_cast<CurlRequest*>(request)->append(data, size * count);
}

size_t CurlRequest::append(char* data, size_t length) {
    std::string& target = _in_header ? _header_buffer : _body_buffer;
    const size_t limit = _in_header ? max_header_size : _max_body_size;
    if (length > limit - std::min(limit, target.size())) {
        // Anything but the full length makes libcurl end the transfer with a write error.
        _refused_reply = std::string("response ") + (_in_header ? "header" : "body") + " longer than " +
                         std::to_string(limit) + " bytes";
        // What came of a body that is refused is of no use to anyone: it is not handed over.
        target.clear();
        target.shrink_to_fit();
        return 0;
    }
    target.append(data, length);
    if (!_in_header) {
        _body_started = true;
        if (_event_stream) {
            send_stream_response();
            target.clear();
        }
    }
    return length;
}

size_t CurlRequest::on_file_data(char* data, size_t size, size_t count, void* request) {
    auto* self = static_cast<CurlRequest*>(request);
    const size_t length = size * count;
    if (self->_max_download_size > 0 &&
        self->_downloaded_bytes + static_cast<int64_t>(length) > self->_max_download_size) {
        self->_download_failed = true;
        std::snprintf(self->_error_buffer, sizeof(self->_error_buffer), "download larger than %lld bytes",
                      static_cast<long long>(self->_max_download_size));
        return 0;
    }
    size_t written = 0;
    while (written < length && self->_download_fd >= 0) {
        const ssize_t result = ::write(self->_download_fd, data + written, length - written);
        if (result < 0 && errno == EINTR) {
            continue;
        }
        if (result <= 0) {
            // Anything but the full length makes libcurl end the transfer with a write error.
            self->_download_failed = true;
            std::snprintf(self->_error_buffer, sizeof(self->_error_buffer), "cannot write download file: %s",
                          std::strerror(errno));
            return 0;
        }
        written += static_cast<size_t>(result);
    }
    self->_downloaded_bytes += static_cast<int64_t>(length);
    self->_digest.Update(reinterpret_cast<const unsigned char*>(data), length);
    return length;
}

int CurlRequest::on_progress(void* request, curl_off_t download_total, curl_off_t downloaded, curl_off_t upload_total,
                             curl_off_t uploaded) {
    static_cast<CurlRequest*>(request)->_progress(download_total, downloaded, upload_total, uploaded);
    return 0;
}

CURLcode CurlRequest::on_ssl_context(CURL*, void* ssl_context, void* request) {
    auto* self = static_cast<CurlRequest*>(request);
    auto* context = static_cast<SSL_CTX*>(ssl_context);
    X509_STORE* store = X509_STORE_new();
    // Any trusted certificate is an anchor, also one that is not self-signed (a bridge's own
    // stored certificate, an intermediate).
    X509_STORE_set_flags(store, X509_V_FLAG_PARTIAL_CHAIN);
    for (const mbedtls_x509_crt* certificate = self->_trusted_chain ? &self->_trusted_chain->chain() : nullptr;
         certificate != nullptr && certificate->raw.len != 0; certificate = certificate->next) {
        const unsigned char* der = certificate->raw.p;
        X509* x509 = d2i_X509(nullptr, &der, static_cast<long>(certificate->raw.len));
        if (x509 != nullptr) {
            X509_STORE_add_cert(store, x509);
            X509_free(x509);
        }
    }
    SSL_CTX_set_cert_store(context, store);
    SSL_CTX_set_ex_data(context, request_index(), self);
    SSL_CTX_set_verify(context, SSL_VERIFY_PEER, &CurlRequest::on_verify_certificate);
    // The verification callback refers to this transfer, so no later handshake may run on a
    // connection that outlives it.
    SSL_CTX_set_options(context, SSL_OP_NO_RENEGOTIATION);
    if (self->_handshake_answered) {
        SSL_CTX_set_msg_callback(context, &CurlRequest::on_tls_message);
    }
    return CURLE_OK;
}

int CurlRequest::on_verify_certificate(int preverified, X509_STORE_CTX* store_context) {
    auto* ssl = static_cast<SSL*>(X509_STORE_CTX_get_ex_data(store_context, SSL_get_ex_data_X509_STORE_CTX_idx()));
    auto* self = ssl == nullptr ? nullptr
                                : static_cast<CurlRequest*>(SSL_CTX_get_ex_data(SSL_get_SSL_CTX(ssl), request_index()));
    if (self == nullptr) {
        return 0;
    }
    return self->verify_certificate(preverified, store_context);
}

int CurlRequest::verify_certificate(int preverified, X509_STORE_CTX* store_context) {
    X509* certificate = X509_STORE_CTX_get_current_cert(store_context);
    const int depth = X509_STORE_CTX_get_error_depth(store_context);
    const std::string pem = certificate != nullptr ? certificate_pem(certificate) : std::string();
    add_server_certificate(pem);
    bool name_mismatch = false;
    if (_check_name && depth == 0 && certificate != nullptr && !der_has_common_name(certificate, _expected_name)) {
        name_mismatch = true;
        preverified = 0;
        X509_STORE_CTX_set_error(store_context, X509_V_ERR_HOSTNAME_MISMATCH);
    }
    if (!_verify || preverified) {
        return 1;
    }
    log_verification_failure(depth, X509_STORE_CTX_get_error(store_context), pem);
    if (depth == 0 && name_mismatch && !_expected_name.empty()) {
        network_log(Level::Debug) << "SSL: expected common name: " << _expected_name << log::endl;
    }
    network_log(Level::Debug) << "SSL: certificate provided by the server: " << pem << log::endl;
    network_log(Level::Debug) << "SSL: trusted certificates (" << static_cast<unsigned long>(_trusted_texts.size())
                              << "):" << log::endl;
    for (const std::string& text : _trusted_texts) {
        network_log(Level::Debug) << text << log::endl;
    }
    return 0;
}

void CurlRequest::add_server_certificate(const std::string& pem) {
    if (!pem.empty() &&
        std::find(_server_certificates.begin(), _server_certificates.end(), pem) == _server_certificates.end()) {
        _server_certificates.push_back(pem);
    }
}

int CurlRequest::on_request_ready(void* request, char*, char*, int, int) {
    auto* self = static_cast<CurlRequest*>(request);
    self->collect_chain_without_handshake();
    // Plain HTTP brings no certificate; a kept TLS connection brings its session's.
    if (!self->_server_certificates.empty()) {
        self->report_handshake_answered();
    }
    return CURL_PREREQFUNC_OK;
}

// OpenSSL reports every record header it reads, before it looks at the record: the first one is
// the first sign of the server, whatever it sends. Only that one is wanted, and libcurl may keep
// the connection, and read from it, after this transfer is gone: the report is switched off here.
void CurlRequest::on_tls_message(int write, int, int, const void*, size_t, SSL* ssl, void*) {
    if (write != 0) {
        return;
    }
    SSL_set_msg_callback(ssl, nullptr);
    auto* self = static_cast<CurlRequest*>(SSL_CTX_get_ex_data(SSL_get_SSL_CTX(ssl), request_index()));
    if (self != nullptr) {
        self->report_handshake_answered();
    }
}

void CurlRequest::report_handshake_answered() {
    if (_handshake_answered && !_handshake_answer_reported) {
        _handshake_answer_reported = true;
        _handshake_answered();
    }
}

// A resumed TLS session or a kept connection brings no certificates, so the verification
// callback does not run; the chain then comes from the session, which keeps the certificates
// the server presented in its full handshake. It is built against this transfer's trusted
// certificates as the verification built it, and listed in the same order (the root first).
void CurlRequest::collect_chain_without_handshake() {
    if (!_server_certificates.empty()) {
        return;
    }
    const curl_tlssessioninfo* session = nullptr;
    if (curl_easy_getinfo(_handle, CURLINFO_TLS_SSL_PTR, &session) != CURLE_OK || session == nullptr ||
        session->backend != CURLSSLBACKEND_OPENSSL || session->internals == nullptr) {
        return;
    }
    auto* ssl = static_cast<SSL*>(session->internals);
    X509* leaf = SSL_get0_peer_certificate(ssl);
    if (leaf == nullptr) {
        return;
    }
    X509_STORE_CTX* context = X509_STORE_CTX_new();
    if (context != nullptr &&
        X509_STORE_CTX_init(context, SSL_CTX_get_cert_store(SSL_get_SSL_CTX(ssl)), leaf, SSL_get_peer_cert_chain(ssl)) == 1) {
        X509_verify_cert(context);
        STACK_OF(X509)* chain = X509_STORE_CTX_get0_chain(context);
        for (int index = chain == nullptr ? -1 : sk_X509_num(chain) - 1; index >= 0; --index) {
            add_server_certificate(certificate_pem(sk_X509_value(chain, index)));
        }
    }
    X509_STORE_CTX_free(context);
    add_server_certificate(certificate_pem(leaf));
}

void CurlRequest::log_verification_failure(int depth, int error, const std::string& pem) {
    const char* description = X509_verify_cert_error_string(error);
    if (description == nullptr) {
        network_log(Level::Debug) << "SSL: certificate at depth " << depth
                                  << " verification result: " << static_cast<unsigned int>(error) << log::endl;
        return;
    }
    network_log(Level::Warning) << "SSL: certificate at depth " << depth << " verification result: " << description
                                << log::endl;
    network_log(Level::Warning) << "SSL: certificate provided by the server: " << pem << log::endl;
}

void CurlRequest::send_stream_response() {
    HttpResponse chunk;
    long status = 0;
    long local_port = 0;
    curl_easy_getinfo(_handle, CURLINFO_RESPONSE_CODE, &status);
    curl_easy_getinfo(_handle, CURLINFO_LOCAL_PORT, &local_port);
    chunk.set_status_code(static_cast<int>(status));
    chunk.set_body(_body_buffer);
    chunk.set_certificates(_server_certificates);
    parse_headers(chunk);
    chunk.set_local_port(local_port);
    HttpRequestError progress("request on going stream", HttpRequestError::SUCCESS);
    _dispatcher.post([callback = _callback, progress, chunk] { callback(progress, chunk); });
}

void CurlRequest::send_response(CURLcode code) {
    long status = 0;
    long local_port = 0;
    if (_handle != nullptr) {
        curl_easy_getinfo(_handle, CURLINFO_RESPONSE_CODE, &status);
        curl_easy_getinfo(_handle, CURLINFO_LOCAL_PORT, &local_port);
    }
    const bool body_empty = _body_buffer.empty();
    _response.set_status_code(static_cast<int>(status));
    _response.set_body(std::move(_body_buffer));
    _response.set_certificates(_server_certificates);
    parse_headers(_response);
    _response.set_local_port(local_port);
    finish_download(code);
    if (code != CURLE_OK && code != CURLE_ABORTED_BY_CALLBACK) {
        network_log(Level::Warning) << "CurlRequest: curl error: "
                                    << (_refused_reply.empty() ? std::string(_error_buffer) : _refused_reply)
                                    << log::endl;
    }
    _error.set_message("request finished with curl code " + std::to_string(static_cast<int>(code)) + " (" +
                       curl_easy_strerror(code) + ")" + (_refused_reply.empty() ? "" : ": " + _refused_reply));
    _error.set_code(to_error_code(code, static_cast<int>(status), body_empty));
    _error.set_curl_code(static_cast<int>(code));
    // libcurl's own words for its low-speed limit, the only one that says "too slow".
    _error.set_idle_timeout(code == CURLE_OPERATION_TIMEDOUT && std::strstr(_error_buffer, "too slow") != nullptr);
    // The callback may free this request (a caller that drops its request from the callback), so
    // the flag it sets afterwards is shared rather than a member. It reads only the outcome, so
    // the handle is released after the hand-off, while the caller already hears of the result;
    // freeing waits for the finished signal, which comes after that.
    _dispatcher.post([this, delivered = _delivered] {
        _callback(_error, _response);
        delivered->store(true, std::memory_order_release);
    });
    cleanup();
    raise(_signals, &Signals::finished);
}

void CurlRequest::finish_download(CURLcode& code) {
    if (_download_fd < 0) {
        return;
    }
    const bool closed = ::close(_download_fd) == 0;
    _download_fd = -1;
    // Only a complete transfer of a document replaces the target; an error page does not.
    const bool complete = code == CURLE_OK && !_download_failed && closed && _response.get_status_code() < 400;
    if (complete && ::rename(_download_temporary.c_str(), _download_path.c_str()) == 0) {
        _response.set_downloaded_size(_downloaded_bytes);
        if (_digest.Active()) {
            _response.set_md5_digest(_digest.Finish(true));
        }
        return;
    }
    if (code == CURLE_OK && _response.get_status_code() < 400) {
        std::snprintf(_error_buffer, sizeof(_error_buffer), "cannot write download file %s", _download_path.c_str());
        code = CURLE_WRITE_ERROR;
    }
    ::unlink(_download_temporary.c_str());
}

HttpRequestError::ErrorCode CurlRequest::to_error_code(CURLcode code, int status_code, bool body_empty) {
    switch (code) {
    case CURLE_OK:
        return status_code == 0 && body_empty ? HttpRequestError::EMPTY_RESPONSE : HttpRequestError::SUCCESS;
    case CURLE_GOT_NOTHING:
        return HttpRequestError::EMPTY_RESPONSE;
    case CURLE_COULDNT_RESOLVE_HOST:
        return HttpRequestError::COULD_NOT_RESOLVE_HOST;
    case CURLE_COULDNT_CONNECT:
        return HttpRequestError::COULD_NOT_CONNECT;
    case CURLE_OPERATION_TIMEDOUT:
        return HttpRequestError::TIMEOUT;
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CACERT_BADFILE:
        return HttpRequestError::SSL_ERROR;
    case CURLE_ABORTED_BY_CALLBACK:
        return HttpRequestError::CANCELED;
    default:
        return HttpRequestError::UNDEFINED;
    }
}

void CurlRequest::parse_headers(HttpResponse& response) const {
    size_t start = 0;
    while (start < _header_buffer.size()) {
        size_t end = _header_buffer.find('\n', start);
        if (end == std::string::npos) {
            end = _header_buffer.size();
        }
        const std::string line = _header_buffer.substr(start, end - start);
        start = end + 1;
        const size_t colon = line.find(':');
        if (line == "\r" || colon == std::string::npos) {
            continue;
        }
        const std::string name = line.substr(0, colon);
        const std::string value = trim(line.substr(colon + 1), " \t\r\n");
        response.set_header(name.c_str(), value.c_str());
    }
}

void CurlRequest::cleanup() {
    if (_handle != nullptr) {
        curl_easy_cleanup(_handle);
        _handle = nullptr;
    }
    if (_form != nullptr) {
        curl_mime_free(_form);
        _form = nullptr;
    }
    if (_header_list != nullptr) {
        curl_slist_free_all(_header_list);
        _header_list = nullptr;
    }
    if (_connect_to != nullptr) {
        curl_slist_free_all(_connect_to);
        _connect_to = nullptr;
    }
    _trusted_chain.reset();
}

void CurlRequest::raise(const std::shared_ptr<Signals>& signals, std::atomic<bool> Signals::*signal) {
    // A copy: the request may be gone once the flag is set, the signals may not.
    const std::shared_ptr<Signals> kept = signals;
    std::atomic<bool>& flag = (*kept).*signal;
    flag.store(true, std::memory_order_release);
    flag.notify_all();
}

void CurlRequest::mark_removed() {
    raise(_signals, &Signals::removed);
}

bool CurlRequest::has_finished() const {
    return _signals->finished.load(std::memory_order_acquire);
}

void CurlRequest::wait_for_completion() {
    _signals->removed.wait(false, std::memory_order_acquire);
    _signals->finished.wait(false, std::memory_order_acquire);
    wait_briefly_for_delivery();
    _dispatcher.shutdown();
}

void CurlRequest::wait_briefly_for_delivery() const {
    // A caller that cancels from the moment its callback signalled it would otherwise go to sleep
    // in the dispatcher's shutdown while the callback merely returns, and be woken again: a
    // second thread hand-off per request. A short yielding wait covers that; a callback that
    // takes longer is waited for by the shutdown.
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::microseconds(200);
    while (!_delivered->load(std::memory_order_acquire) && std::chrono::steady_clock::now() < give_up) {
        std::this_thread::yield();
    }
}

}  // namespace support
