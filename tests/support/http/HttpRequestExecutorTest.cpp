#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "common/http/HttpTestPeer.h"
#include "common/http/RawTcpPeer.h"
#include "support/http/HttpRequest.h"
#include "support/http/HttpRequestExecutor.h"

using corvane::test::HttpTestPeer;
using corvane::test::RawTcpPeer;
using support::HttpRequest;
using support::HttpRequestError;
using support::HttpRequestExecutor;
using support::IHttpResponse;
using Action = HttpRequestExecutor::HttpErrorPostAction;

namespace {

// The outcomes the executor hands to its callback.
class Outcomes {
public:
    HttpRequestExecutor::ResponseCallback callback() {
        return [this](const HttpRequestError& error, const IHttpResponse& response,
                      std::shared_ptr<HttpRequestExecutor::IRequestInfo> info) {
            std::lock_guard<std::mutex> lock(mutex);
            codes.push_back(error.get_code());
            statuses.push_back(response.get_status_code());
            retries_left.push_back(info->get_retries_left());
            changed.notify_all();
        };
    }

    bool wait(size_t count) {
        std::unique_lock<std::mutex> lock(mutex);
        return changed.wait_for(lock, std::chrono::seconds(20), [&] { return codes.size() >= count; });
    }

    std::mutex mutex;
    std::condition_variable changed;
    std::vector<HttpRequestError::ErrorCode> codes;
    std::vector<int> statuses;
    std::vector<int> retries_left;
};

std::shared_ptr<HttpRequest> request_for(const std::string& url) {
    auto request = std::make_shared<HttpRequest>(url, 5, 30, 20, true, 0);
    return request;
}

class HttpRequestExecutorTest : public ::testing::Test {
protected:
    void SetUp() override { HttpRequest::set_default_http_client(nullptr); }
    // Drops the client, and with it its kept connections, before the peer stops.
    void TearDown() override { HttpRequest::set_default_http_client(nullptr); }

    HttpTestPeer peer;
    Outcomes outcomes;
};

}  // namespace

TEST_F(HttpRequestExecutorTest, RetriesOnlyTheListedErrorCodes) {
    RawTcpPeer reset(RawTcpPeer::Mode::Reset);
    HttpRequestExecutor executor(1);
    executor.add_retry_error(HttpRequestError::UNDEFINED);
    executor.add_retry_error(HttpRequestError::UNDEFINED);

    auto failing = request_for(reset.url("/"));
    ASSERT_TRUE(executor.add(failing, HttpRequestExecutor::GET, outcomes.callback(), "reset", nullptr, nullptr));
    executor.wait();
    ASSERT_TRUE(outcomes.wait(1));
    EXPECT_EQ(reset.connections(), 2);
    EXPECT_EQ(outcomes.codes, std::vector<HttpRequestError::ErrorCode>{HttpRequestError::UNDEFINED});

    const std::string refused = "http://127.0.0.1:" + std::to_string(corvane::test::unused_loopback_port()) + "/";
    ASSERT_TRUE(executor.add(request_for(refused), HttpRequestExecutor::GET, outcomes.callback(), "refused", nullptr,
                             nullptr));
    executor.wait();
    ASSERT_TRUE(outcomes.wait(2));
    EXPECT_EQ(outcomes.codes[1], HttpRequestError::COULD_NOT_CONNECT);
    EXPECT_EQ(outcomes.retries_left[1], 1);
}

TEST_F(HttpRequestExecutorTest, WithAnEmptyListEveryFailureButCancelIsRetried) {
    RawTcpPeer silent(RawTcpPeer::Mode::CloseWithoutReply);
    HttpRequestExecutor executor(2);
    ASSERT_TRUE(executor.add(request_for(silent.url("/")), HttpRequestExecutor::GET, outcomes.callback(), "silent",
                             nullptr, nullptr));
    executor.wait();
    ASSERT_TRUE(outcomes.wait(1));
    EXPECT_EQ(silent.connections(), 3);
    EXPECT_EQ(outcomes.codes[0], HttpRequestError::EMPTY_RESPONSE);
}

TEST_F(HttpRequestExecutorTest, AnHttpErrorStatusIsDeliveredAtOnce) {
    HttpRequestExecutor executor(3);
    ASSERT_TRUE(executor.add(request_for(peer.url("/status/500")), HttpRequestExecutor::POST, outcomes.callback(),
                             "500", "body", nullptr));
    executor.wait();
    ASSERT_TRUE(outcomes.wait(1));
    EXPECT_EQ(peer.hits("/status/500"), 1);
    EXPECT_EQ(peer.last_request().method, "POST");
    EXPECT_EQ(peer.last_request().body, "body");
    EXPECT_EQ(outcomes.codes[0], HttpRequestError::SUCCESS);
    EXPECT_EQ(outcomes.statuses[0], 500);
}

TEST_F(HttpRequestExecutorTest, PolicyRaisesTheBudgetOncePerStatusAndMayChangeTheError) {
    HttpRequestExecutor executor(1);
    std::atomic<int> asked{0};
    executor.set_retry_policy([&](HttpRequestError& error, const IHttpResponse&,
                                  const std::shared_ptr<HttpRequestExecutor::IRequestInfo>&,
                                  const std::vector<HttpRequestError::ErrorCode>&) {
        ++asked;
        error.set_code(HttpRequestError::UNDEFINED);
        return Action{Action::RETRY, std::chrono::milliseconds(1), 3};
    });
    ASSERT_TRUE(executor.add(request_for(peer.url("/count")), HttpRequestExecutor::GET, outcomes.callback(), "count",
                             nullptr, nullptr));
    executor.wait();
    ASSERT_TRUE(outcomes.wait(1));
    // Raised to 3 by the first answer, then three retries: four attempts in all.
    EXPECT_EQ(peer.hits("/count"), 4);
    EXPECT_EQ(asked, 4);
    EXPECT_EQ(outcomes.codes[0], HttpRequestError::UNDEFINED);
    EXPECT_EQ(outcomes.retries_left[0], 0);

    // An empty policy brings back the default one: a success is delivered at once.
    executor.set_retry_policy(nullptr);
    ASSERT_TRUE(executor.add(request_for(peer.url("/status/200")), HttpRequestExecutor::GET, outcomes.callback(),
                             "default", nullptr, nullptr));
    executor.wait();
    ASSERT_TRUE(outcomes.wait(2));
    EXPECT_EQ(peer.hits("/status/200"), 1);
}

TEST_F(HttpRequestExecutorTest, DuplicateAddsAndAddsAfterShutdownAreRefused) {
    auto executor = std::make_unique<HttpRequestExecutor>(0);
    auto request = request_for(peer.url("/slow/300"));
    ASSERT_TRUE(executor->add(request, HttpRequestExecutor::GET, outcomes.callback(), "slow", nullptr, nullptr));
    EXPECT_FALSE(executor->add(request, HttpRequestExecutor::GET, outcomes.callback(), "again", nullptr, nullptr));
    EXPECT_FALSE(executor->add(request_for(peer.url("/echo")), static_cast<HttpRequestExecutor::RequestType>(7),
                               outcomes.callback(), "bad type", nullptr, nullptr));
    executor->shutdown();
    ASSERT_TRUE(outcomes.wait(1));
    EXPECT_EQ(outcomes.codes.size(), 1u);
    EXPECT_FALSE(executor->add(request_for(peer.url("/echo")), HttpRequestExecutor::GET, outcomes.callback(), "late",
                               nullptr, nullptr));
    // Destruction does not hang on the refused adds.
    executor.reset();
    EXPECT_EQ(peer.hits("/echo"), 0);
}

TEST_F(HttpRequestExecutorTest, CancelOfAHeldRequestEndsItWithoutRetryAndWaitsForRemoval) {
    HttpRequestExecutor executor(3);
    auto request = request_for(peer.url("/slow/10000"));
    ASSERT_TRUE(executor.add(request, HttpRequestExecutor::GET, outcomes.callback(), "slow", nullptr, nullptr));
    ASSERT_TRUE(peer.wait_for_hits("/slow/10000", 1, std::chrono::seconds(10)));
    request->cancel();
    // The executor has let go of the request by the time cancel returns.
    {
        std::lock_guard<std::mutex> lock(outcomes.mutex);
        EXPECT_EQ(outcomes.codes, std::vector<HttpRequestError::ErrorCode>{HttpRequestError::CANCELED});
    }
    executor.wait();
    EXPECT_EQ(peer.hits("/slow/10000"), 1);
}

// A cancel that comes while the executor waits to retry: the retry's transfer, to a peer that
// holds it, is ended as soon as it begins, and the cancel returns then, not when the peer answers.
TEST_F(HttpRequestExecutorTest, CancelEndsTheRetryThatTheExecutorStartsMeanwhile) {
    HttpRequestExecutor executor(1);
    std::promise<void> retryPending;
    std::atomic<int> asked{0};
    executor.set_retry_policy([&](HttpRequestError& error, const IHttpResponse& response,
                                  const std::shared_ptr<HttpRequestExecutor::IRequestInfo>& info,
                                  const std::vector<HttpRequestError::ErrorCode>& codes) {
        if (++asked > 1) {
            return HttpRequestExecutor::default_error_post_action(error, response, info, codes);
        }
        info->get_request()->set_url(peer.url("/slow/20000"));
        retryPending.set_value();
        return Action{Action::RETRY, std::chrono::milliseconds(1000), 1};
    });
    auto request = request_for(peer.url("/count"));
    ASSERT_TRUE(executor.add(request, HttpRequestExecutor::GET, outcomes.callback(), "retried", nullptr, nullptr));
    retryPending.get_future().wait();

    std::promise<void> cancelled;
    std::thread canceller([&] {
        request->cancel();
        cancelled.set_value();
    });
    const bool returned = cancelled.get_future().wait_for(std::chrono::seconds(10)) == std::future_status::ready;
    canceller.join();
    EXPECT_TRUE(returned) << "the cancel waited for the retry's answer";
    ASSERT_TRUE(outcomes.wait(1));
    EXPECT_EQ(outcomes.codes[0], HttpRequestError::CANCELED);
}

TEST_F(HttpRequestExecutorTest, ReAddingARecordSpendsARetryAndRunsAgain) {
    HttpRequestExecutor executor(1);
    std::shared_ptr<HttpRequestExecutor::IRequestInfo> kept;
    std::mutex mutex;
    std::condition_variable changed;
    int calls = 0;
    auto callback = [&](const HttpRequestError&, const IHttpResponse&,
                        std::shared_ptr<HttpRequestExecutor::IRequestInfo> info) {
        std::lock_guard<std::mutex> lock(mutex);
        kept = info;
        ++calls;
        changed.notify_all();
    };
    ASSERT_TRUE(executor.add(request_for(peer.url("/count")), HttpRequestExecutor::GET, callback, "count", nullptr,
                             nullptr));
    executor.wait();
    std::shared_ptr<HttpRequestExecutor::IRequestInfo> info;
    {
        std::unique_lock<std::mutex> lock(mutex);
        ASSERT_TRUE(changed.wait_for(lock, std::chrono::seconds(20), [&] { return calls == 1; }));
        info = kept;
    }
    ASSERT_TRUE(executor.add(info));
    EXPECT_EQ(info->get_retries_left(), 0);
    executor.wait();
    ASSERT_TRUE(executor.add(info));
    EXPECT_EQ(info->get_retries_left(), 0);
    executor.wait();
    std::unique_lock<std::mutex> lock(mutex);
    EXPECT_TRUE(changed.wait_for(lock, std::chrono::seconds(20), [&] { return calls == 3; }));
    EXPECT_EQ(peer.hits("/count"), 3);
}
