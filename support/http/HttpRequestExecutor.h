#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "support/execution/ThreadPoolExecutor.h"
#include "support/http/File.h"
#include "support/http/HttpRequestError.h"
#include "support/http/IHttpResponse.h"
#include "support/threads/ConditionVariable.h"

namespace support {

class HttpRequest;

// Runs HTTP requests in the background on the "global-tp" pool and retries them as a
// replaceable policy decides. A request object is registered at most once at a time.
class HttpRequestExecutor {
public:
    enum RequestType : int { GET = 0, PUT = 1, POST = 2, DELETE = 3 };

    struct HttpErrorPostAction {
        enum Action : int { DONE = 0, RETRY = 1, DROP = 2 };
        Action action;
        std::chrono::milliseconds delay{0};
        int retries = 0;
    };

    class IRequestInfo {
    public:
        virtual ~IRequestInfo() = default;
        virtual std::shared_ptr<HttpRequest> get_request() const = 0;
        virtual int get_retries_left() const = 0;
    };

    using ResponseCallback =
        std::function<void(const HttpRequestError&, const IHttpResponse&, std::shared_ptr<IRequestInfo>)>;
    using RetryPolicy =
        std::function<HttpErrorPostAction(HttpRequestError&, const IHttpResponse&, const std::shared_ptr<IRequestInfo>&,
                                          const std::vector<HttpRequestError::ErrorCode>&)>;

    // The record of one added request.
    class RequestInfo : public IRequestInfo {
    public:
        std::shared_ptr<HttpRequest> get_request() const override { return request; }
        int get_retries_left() const override { return retries_left; }

        unsigned retry_count_for_error(int status_code);
        void retry_performed_for_error(int status_code);

        std::shared_ptr<HttpRequest> request;
        ConditionVariable<int> pending_executions{0};
        RequestType type = GET;
        std::atomic<int> retries_left{0};
        ResponseCallback callback;
        std::string name;
        std::string body;
        File* file = nullptr;
        int add_count = 1;
        std::unordered_map<unsigned, unsigned> retries_per_status;
        bool auto_remove = true;
        std::atomic<int> last_action{HttpErrorPostAction::DONE};
    };

    explicit HttpRequestExecutor(int default_retries);
    virtual ~HttpRequestExecutor();
    HttpRequestExecutor(const HttpRequestExecutor&) = delete;
    HttpRequestExecutor& operator=(const HttpRequestExecutor&) = delete;

    virtual void set_default_retries(int retries);
    // An empty policy restores the default one.
    virtual void set_retry_policy(RetryPolicy policy);
    // Takes no more requests, then waits until every registered request has finished.
    virtual void shutdown();
    virtual void wait();
    // False once shut down, for an unknown request type, and for a request object that is still
    // registered (adding it again would leave a registration that is never released).
    virtual bool add(std::shared_ptr<HttpRequest> request, RequestType type, ResponseCallback callback,
                     const char* name, const char* body, File* file);
    // Another attempt of a record: spends one retry, registers it again and runs it.
    virtual bool add(std::shared_ptr<IRequestInfo> info);
    virtual void disable_auto_remove(std::shared_ptr<IRequestInfo> info);
    virtual void remove(std::shared_ptr<IRequestInfo> info);
    // Blocks until no registered request has this address.
    virtual void wait_for_removal(const HttpRequest* request);
    // The same for at most `timeout`; whether none has.
    virtual bool wait_for_removal(const HttpRequest* request, std::chrono::milliseconds timeout);
    virtual void add_retry_error(HttpRequestError::ErrorCode code);

    static HttpErrorPostAction default_error_post_action(HttpRequestError& error, const IHttpResponse& response,
                                                         const std::shared_ptr<IRequestInfo>& info,
                                                         const std::vector<HttpRequestError::ErrorCode>& codes);

private:
    bool add_request(const std::shared_ptr<HttpRequest>& request, const std::shared_ptr<RequestInfo>& info);
    bool remove_request(const std::shared_ptr<HttpRequest>& request);
    // Under `mutex`.
    bool holds(const HttpRequest* request) const;
    void execute(const std::shared_ptr<RequestInfo>& info);
    void handle_response(const HttpRequestError& error, const IHttpResponse& response,
                         const std::shared_ptr<RequestInfo>& info);
    void post_attempt(std::function<void()> attempt);

    ThreadPoolExecutor executor;
    std::atomic<int> default_retries;
    std::atomic<bool> stopped{false};
    std::mutex mutex;
    std::condition_variable condition;
    std::map<std::shared_ptr<HttpRequest>, std::shared_ptr<IRequestInfo>> requests;
    RetryPolicy retry_policy;
    std::vector<HttpRequestError::ErrorCode> retry_errors;
};

}  // namespace support
