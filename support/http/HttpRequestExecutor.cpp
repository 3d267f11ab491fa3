#include "support/http/HttpRequestExecutor.h"

#include <algorithm>
#include <thread>

#include "support/http/HttpRequest.h"
#include "support/http/LogRedaction.h"
#include "support/log/Log.h"

namespace support {

namespace {

using log::Component;
using log::Level;

const char* const method_texts[] = {"GET", "PUT", "POST", "DELETE"};

log::Log& network_log(Level level) {
    return log::Log::instance << Component::Network << level;
}

}  // namespace

unsigned HttpRequestExecutor::RequestInfo::retry_count_for_error(int status_code) {
    return retries_per_status[static_cast<unsigned>(status_code)];
}

void HttpRequestExecutor::RequestInfo::retry_performed_for_error(int status_code) {
    ++retries_per_status[static_cast<unsigned>(status_code)];
    --retries_left;
}

HttpRequestExecutor::HttpRequestExecutor(int default_retries)
    : executor(ThreadPoolExecutor::CancelOnDestruction),
      default_retries(default_retries),
      retry_policy(&HttpRequestExecutor::default_error_post_action) {}

HttpRequestExecutor::~HttpRequestExecutor() {
    shutdown();
}

void HttpRequestExecutor::set_default_retries(int retries) {
    default_retries = retries;
}

void HttpRequestExecutor::set_retry_policy(RetryPolicy policy) {
    std::lock_guard<std::mutex> lock(mutex);
    retry_policy = policy ? std::move(policy) : RetryPolicy(&HttpRequestExecutor::default_error_post_action);
}

void HttpRequestExecutor::shutdown() {
    std::unique_lock<std::mutex> lock(mutex);
    stopped = true;
    condition.wait(lock, [this] { return requests.empty(); });
}

void HttpRequestExecutor::wait() {
    std::unique_lock<std::mutex> lock(mutex);
    condition.wait(lock, [this] { return requests.empty(); });
}

void HttpRequestExecutor::post_attempt(std::function<void()> attempt) {
    executor.execute(std::move(attempt), Executor::OperationType::Cancelable);
}

bool HttpRequestExecutor::add(std::shared_ptr<HttpRequest> request, RequestType type, ResponseCallback callback,
                              const char* name, const char* body, File* file) {
    std::lock_guard<std::mutex> lock(mutex);
    if (stopped) {
        return false;
    }
    if (type < GET || type > DELETE) {
        network_log(Level::Error) << "HttpRequestExecutor::add: invalid request type " << static_cast<int>(type)
                                  << log::endl;
        return false;
    }
    auto info = std::make_shared<RequestInfo>();
    info->request = request;
    info->type = type;
    info->retries_left = default_retries.load();
    info->callback = std::move(callback);
    info->name = name != nullptr ? name : "";
    info->body = body != nullptr ? body : "";
    info->file = file;
    if (!add_request(request, info)) {
        return false;
    }
    request->set_executor(this);
    post_attempt([this, weak_info = std::weak_ptr<RequestInfo>(info)] {
        if (auto locked = weak_info.lock()) {
            execute(locked);
        }
    });
    return true;
}

bool HttpRequestExecutor::add(std::shared_ptr<IRequestInfo> info) {
    auto record = std::static_pointer_cast<RequestInfo>(info);
    std::lock_guard<std::mutex> lock(mutex);
    if (stopped) {
        return false;
    }
    record->retries_left = std::max(0, record->retries_left - 1);
    if (!add_request(record->request, record)) {
        return false;
    }
    post_attempt([this, record] { execute(record); });
    return true;
}

bool HttpRequestExecutor::add_request(const std::shared_ptr<HttpRequest>& request,
                                      const std::shared_ptr<RequestInfo>& info) {
    auto found = requests.find(request);
    if (found == requests.end()) {
        requests.emplace(request, info);
        return true;
    }
    if (found->second == info) {
        ++info->add_count;
        return true;
    }
    // Another record for a request object that is still registered: refused, since its callback
    // would never run and its registration would never be released.
    network_log(Level::Debug) << "HttpRequestExecutor: add_request called more than once on the same request"
                              << log::endl;
    return false;
}

void HttpRequestExecutor::disable_auto_remove(std::shared_ptr<IRequestInfo> info) {
    std::lock_guard<std::mutex> lock(mutex);
    std::static_pointer_cast<RequestInfo>(info)->auto_remove = false;
}

void HttpRequestExecutor::remove(std::shared_ptr<IRequestInfo> info) {
    auto record = std::static_pointer_cast<RequestInfo>(info);
    std::lock_guard<std::mutex> lock(mutex);
    while (remove_request(record->request) && record->last_action == HttpErrorPostAction::DROP &&
           requests.count(record->request) != 0) {
    }
}

bool HttpRequestExecutor::remove_request(const std::shared_ptr<HttpRequest>& request) {
    auto found = requests.find(request);
    if (found == requests.end()) {
        network_log(Level::Debug) << "HttpRequestExecutor: remove_request called on unknown request" << log::endl;
        return false;
    }
    auto record = std::static_pointer_cast<RequestInfo>(found->second);
    if (record->add_count == 1) {
        requests.erase(found);
        condition.notify_all();
    } else {
        --record->add_count;
    }
    request->set_executor(nullptr);
    return true;
}

void HttpRequestExecutor::wait_for_removal(const HttpRequest* request) {
    std::unique_lock<std::mutex> lock(mutex);
    condition.wait(lock, [&] { return !holds(request); });
}

bool HttpRequestExecutor::wait_for_removal(const HttpRequest* request, std::chrono::milliseconds timeout) {
    std::unique_lock<std::mutex> lock(mutex);
    return condition.wait_for(lock, timeout, [&] { return !holds(request); });
}

bool HttpRequestExecutor::holds(const HttpRequest* request) const {
    return std::any_of(requests.begin(), requests.end(),
                       [&](const auto& entry) { return entry.first.get() == request; });
}

void HttpRequestExecutor::add_retry_error(HttpRequestError::ErrorCode code) {
    std::lock_guard<std::mutex> lock(mutex);
    if (std::find(retry_errors.begin(), retry_errors.end(), code) == retry_errors.end()) {
        retry_errors.push_back(code);
    }
}

void HttpRequestExecutor::execute(const std::shared_ptr<RequestInfo>& info) {
    std::shared_ptr<HttpRequest> request;
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (requests.count(info->request) == 0) {
            return;
        }
        request = info->request;
    }
    info->pending_executions.perform(operations::increment<int>, NotifyMode::All);
    request->do_request(method_texts[info->type], info->body, info->file,
                        [this, weak_info = std::weak_ptr<RequestInfo>(info)](const HttpRequestError& error,
                                                                             const IHttpResponse& response) {
                            if (auto locked = weak_info.lock()) {
                                handle_response(error, response, locked);
                            }
                        });
    info->pending_executions.perform(operations::decrement<int>, NotifyMode::All);
}

void HttpRequestExecutor::handle_response(const HttpRequestError& error, const IHttpResponse& response,
                                          const std::shared_ptr<RequestInfo>& info) {
    network_log(Level::Debug) << "HttpRequestExecutor: handle_response " << redact_url(info->name) << log::endl;
    HttpRequestError outcome = error;
    HttpErrorPostAction action{HttpErrorPostAction::DROP, std::chrono::milliseconds(0), 0};
    if (!stopped) {
        RetryPolicy policy;
        std::vector<HttpRequestError::ErrorCode> codes;
        {
            std::lock_guard<std::mutex> lock(mutex);
            policy = retry_policy;
            codes = retry_errors;
        }
        action = policy(outcome, response, info, codes);
    }
    const int status = response.get_status_code();
    if (info->retry_count_for_error(status) == 0 && info->retries_left < action.retries) {
        info->retries_left = action.retries;
    }
    if (action.action == HttpErrorPostAction::RETRY && info->retries_left > 0) {
        info->retry_performed_for_error(status);
        post_attempt([this, delay = action.delay, info] {
            if (delay.count() > 0) {
                std::this_thread::sleep_for(delay);
            }
            execute(info);
        });
        return;
    }
    if (info->callback) {
        info->pending_executions.wait(0);
        info->callback(outcome, response, info);
    } else {
        network_log(Level::Warning) << "HttpRequestExecutor: no callback defined " << log::endl;
    }
    info->last_action = action.action;
    bool auto_remove = false;
    {
        std::lock_guard<std::mutex> lock(mutex);
        auto_remove = info->auto_remove;
    }
    if (auto_remove) {
        remove(info);
    }
}

HttpRequestExecutor::HttpErrorPostAction HttpRequestExecutor::default_error_post_action(
    HttpRequestError& error, const IHttpResponse&, const std::shared_ptr<IRequestInfo>&,
    const std::vector<HttpRequestError::ErrorCode>& codes) {
    const HttpRequestError::ErrorCode code = error.get_code();
    const bool retryable = code != HttpRequestError::SUCCESS && code != HttpRequestError::CANCELED &&
                           (codes.empty() || std::find(codes.begin(), codes.end(), code) != codes.end());
    return HttpErrorPostAction{retryable ? HttpErrorPostAction::RETRY : HttpErrorPostAction::DONE,
                               std::chrono::milliseconds(0), 0};
}

}  // namespace support
