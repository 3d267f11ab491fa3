#pragma once

#include "qirstream/bridge/HttpRequestInfo.h"
#include "qirstream/bridge/IBridgeHttpClient.h"
#include "support/http/HttpResponse.h"

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace qirstream::test {

// A bridge HTTP client that answers every request at once, from a script
// keyed by the request's path and query, and logs what was asked.
class ScriptedBridgeHttpClient : public IBridgeHttpClient {
public:
    struct Answer {
        Answer() = default;
        Answer(support::HttpRequestError::ErrorCode errorCode, int statusCode, std::string text,
            std::map<std::string, std::string> answerHeaders = {})
            : code(errorCode)
            , status(statusCode)
            , body(std::move(text))
            , headers(std::move(answerHeaders))
        {
        }

        support::HttpRequestError::ErrorCode code = support::HttpRequestError::SUCCESS;
        int status = 200;
        std::string body;
        std::map<std::string, std::string> headers;
        bool refuse = false;
        // Event streams: how many reports the stream sends, and whether the bridge then ends it.
        int reports = 1;
        bool closes = false;
        // A TIMEOUT that the request's time without a byte ended.
        bool idleCut = false;
    };

    // The time-outs a request went out with, once its preparation ran.
    struct TimeOuts {
        int connect;
        int idle;
        int whole;
        bool operator==(const TimeOuts&) const = default;
    };

    std::shared_ptr<HttpRequestInfo> ExecuteHttpRequest(std::shared_ptr<Bridge>, const std::string&, const std::string&,
        const std::string&, bool, PrepareCallback) override
    {
        return nullptr;
    }

    int ExecuteHttpRequestAsync(std::shared_ptr<Bridge>, const std::string& method, const std::string& url,
        const std::string&, ResponseCallback callback, bool eventStream, PrepareCallback prepare) override
    {
        const std::string path = PathOf(url);
        auto prepared = std::make_shared<HttpRequestInfo>(method, url, "");
        if (prepare) {
            prepare(prepared);
        }
        Answer answer;
        int id = 0;
        {
            std::lock_guard<std::mutex> lock(mutex);
            requests.push_back(method + " " + path);
            timeOuts.push_back(
                {prepared->GetConnectTimeout(), prepared->GetIdleTimeout(), prepared->GetRequestTimeout()});
            auto found = answers.find(path);
            answer = found == answers.end() ? Answer{support::HttpRequestError::SUCCESS, 404, "{}"} : found->second;
            if (answer.refuse) {
                return -1;
            }
            id = nextId++;
        }
        support::HttpResponse response(answer.code == support::HttpRequestError::SUCCESS ? answer.status : 0,
            answer.body.c_str());
        for (const auto& [name, value] : answer.headers) {
            response.set_header(name.c_str(), value.c_str());
        }
        if (!eventStream) {
            support::HttpRequestError error("", answer.code);
            error.set_idle_timeout(answer.idleCut);
            callback(error, response);
            return id;
        }
        // Like the HTTP layer: running-stream reports carry their own message, the final one another.
        const support::HttpRequestError chunk(
            answer.code == support::HttpRequestError::SUCCESS ? "request on going stream" : "", answer.code);
        for (int report = 0; report < answer.reports; ++report) {
            callback(chunk, response);
        }
        if (answer.closes) {
            callback(support::HttpRequestError("request finished with curl code 0", answer.code),
                support::HttpResponse(answer.status, ""));
        }
        return id;
    }

    void CancelHttpRequest(int requestId) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        cancelled.push_back(requestId);
        cancelledChanged.notify_all();
    }

    // True when at least `count` requests were cancelled within the time.
    bool WaitForCancelled(std::size_t count, std::chrono::milliseconds timeout = std::chrono::seconds(5))
    {
        std::unique_lock<std::mutex> lock(mutex);
        return cancelledChanged.wait_for(lock, timeout, [&] { return cancelled.size() >= count; });
    }

    std::vector<std::string> Requests() const
    {
        std::lock_guard<std::mutex> lock(mutex);
        return requests;
    }

    std::vector<int> Cancelled() const
    {
        std::lock_guard<std::mutex> lock(mutex);
        return cancelled;
    }

    // Of each request in `Requests()`.
    std::vector<TimeOuts> RequestTimeOuts() const
    {
        std::lock_guard<std::mutex> lock(mutex);
        return timeOuts;
    }

    void ClearRequests()
    {
        std::lock_guard<std::mutex> lock(mutex);
        requests.clear();
        timeOuts.clear();
    }

    // Set up before requests are made.
    std::map<std::string, Answer> answers;

private:
    static std::string PathOf(const std::string& url)
    {
        const auto scheme = url.find("://");
        const auto slash = url.find('/', scheme == std::string::npos ? 0 : scheme + 3);
        return slash == std::string::npos ? std::string() : url.substr(slash);
    }

    mutable std::mutex mutex;
    std::vector<std::string> requests;
    std::vector<TimeOuts> timeOuts;
    std::vector<int> cancelled;
    std::condition_variable cancelledChanged;
    int nextId = 0;
};

// Keeps the callback of the last request instead of answering, so a test answers it later.
class LateAnsweringClient : public ScriptedBridgeHttpClient {
public:
    int ExecuteHttpRequestAsync(std::shared_ptr<Bridge>, const std::string&, const std::string&, const std::string&,
        ResponseCallback callback, bool, PrepareCallback) override
    {
        kept = std::move(callback);
        return 1;
    }
    ResponseCallback kept;
};

} // namespace qirstream::test
