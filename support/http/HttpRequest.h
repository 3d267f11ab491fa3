#pragma once

#include <memory>
#include <mutex>

#include "support/http/HttpRequestBase.h"
#include "support/http/IHttpClient.h"

namespace support {

// A request sent through the client that was the process-wide default when it was constructed.
// Each call returns at once; the outcome arrives through the callback on the dispatcher thread.
// One transfer at a time: a new call cancels the previous transfer. The request must outlive
// its transfers; destroying it cancels the last one.
class HttpRequest : public HttpRequestBase {
public:
    HttpRequest(const std::string& url, int connect_timeout, int receive_timeout, int request_timeout,
                bool logging_enabled, int security_level);
    ~HttpRequest() override;

    // Stops a running transfer (its callback reports CANCELED) and, when a request executor holds
    // this request, waits until the executor has let it go, ending every transfer it starts
    // meanwhile.
    void cancel() override;
    int do_request_internal(const std::string& method, const std::string& body, File* file,
                            HttpResponseCallback callback) override;

    static std::shared_ptr<IHttpClient> get_default_http_client();
    static void set_default_http_client(std::shared_ptr<IHttpClient> client);
    static void reset_default_http_client();

    std::shared_ptr<IHttpClient> get_http_client() const { return client; }
    void notify_response(const HttpRequestError& error, const IHttpResponse& response);

private:
    HttpClientRequest make_client_request(const std::string& method, const std::string& body, File* file) const;
    void cancel_transfer();

    std::mutex mutex;
    void* transfer = nullptr;
    std::shared_ptr<IHttpClient> client;
};

}  // namespace support
