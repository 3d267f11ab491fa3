#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "common/http/HttpTestPeer.h"
#include "common/http/RawTcpPeer.h"
#include "support/http/HttpRequestDelegateProviderImpl.h"
#include "support/http/HttpRequestDelegator.h"
#include "support/http/HttpRequestTask.h"

using corvane::test::HttpTestPeer;
using support::HttpRequest;
using support::HttpRequestDelegator;
using support::HttpRequestError;
using support::HttpRequestTask;

namespace {

// Counts the calls of a task's `done` and lets a test wait for them.
class DoneCounter {
public:
    std::function<void()> done() {
        return [this] {
            std::lock_guard<std::mutex> lock(mutex);
            ++count;
            changed.notify_all();
        };
    }

    bool wait(int expected) {
        std::unique_lock<std::mutex> lock(mutex);
        return changed.wait_for(lock, std::chrono::seconds(20), [&] { return count >= expected; });
    }

    int calls() {
        std::lock_guard<std::mutex> lock(mutex);
        return count;
    }

private:
    std::mutex mutex;
    std::condition_variable changed;
    int count = 0;
};

// Makes plain requests and remembers the settings it was asked for.
class CountingProvider : public support::HttpRequestDelegateProvider {
public:
    std::shared_ptr<HttpRequest> create(const std::string& url, int connect_timeout, int receive_timeout,
                                        int request_timeout, bool logging_enabled, int security_level) override {
        ++created;
        last_url = url;
        return std::make_shared<HttpRequest>(url, connect_timeout, receive_timeout, request_timeout, logging_enabled,
                                             security_level);
    }

    int created = 0;
    std::string last_url;
};

class HttpRequestTaskTest : public ::testing::Test {
protected:
    void SetUp() override { HttpRequest::set_default_http_client(nullptr); }
    // Drops the client, and with it its kept connections, before the peer stops.
    void TearDown() override { HttpRequest::set_default_http_client(nullptr); }

    HttpTestPeer peer;
    DoneCounter counter;
};

}  // namespace

TEST_F(HttpRequestTaskTest, StoresErrorAndResponseThenReportsDoneOnce) {
    HttpRequestTask task(peer.url("/status/404"), nullptr);
    EXPECT_EQ(task.get_error(), nullptr);
    EXPECT_EQ(task.get_response(), nullptr);
    task.execute(counter.done());
    ASSERT_TRUE(counter.wait(1));
    ASSERT_NE(task.get_error(), nullptr);
    EXPECT_EQ(task.get_error()->get_code(), HttpRequestError::SUCCESS);
    EXPECT_EQ(task.get_response()->get_status_code(), 404);
    EXPECT_EQ(task.get_response()->get_body(), "status 404");
    EXPECT_EQ(peer.last_request().method, "GET");
    // Stopping after the report changes nothing.
    task.stop();
    EXPECT_EQ(counter.calls(), 1);
    EXPECT_EQ(task.get_response()->get_status_code(), 404);
}

TEST_F(HttpRequestTaskTest, RefusedConnectionEndsWithCouldNotConnect) {
    const std::string url = "http://127.0.0.1:" + std::to_string(corvane::test::unused_loopback_port()) + "/";
    HttpRequestTask task(url, nullptr);
    task.execute(counter.done());
    ASSERT_TRUE(counter.wait(1));
    EXPECT_EQ(task.get_error()->get_code(), HttpRequestError::COULD_NOT_CONNECT);
    EXPECT_EQ(task.get_response()->get_status_code(), 0);
}

TEST_F(HttpRequestTaskTest, StopDuringTheGetEndsItAsCanceled) {
    HttpRequestTask task(peer.url("/slow/10000"), nullptr);
    task.execute(counter.done());
    ASSERT_TRUE(peer.wait_for_hits("/slow/10000", 1, std::chrono::seconds(10)));
    task.stop();
    ASSERT_EQ(counter.calls(), 1);
    EXPECT_EQ(task.get_error()->get_code(), HttpRequestError::CANCELED);
}

TEST_F(HttpRequestTaskTest, OptionsReachTheRequest) {
    HttpRequestTask::Options options;
    options.request_timeout = 1;
    options.proxy_address = "127.0.0.1";
    options.proxy_port = 9;
    HttpRequestTask task(peer.url("/slow/5000"), &options);
    task.execute(counter.done());
    ASSERT_TRUE(counter.wait(1));
    // No proxy was used (use_proxy is false), and the short time-out applied.
    EXPECT_EQ(task.get_error()->get_code(), HttpRequestError::TIMEOUT);
    EXPECT_TRUE(peer.wait_for_hits("/slow/5000", 1, std::chrono::seconds(5)));
}

TEST(HttpRequestDelegator, ForwardsToADelegateFromTheInstalledProvider) {
    HttpRequestDelegator delegator("http://127.0.0.1:1/x", 10, 30, 300, true, 0);
    const auto& delegate = delegator.get_delegate();
    ASSERT_NE(delegate, nullptr);
    EXPECT_EQ(typeid(*delegate), typeid(HttpRequest));
    EXPECT_EQ(delegator.get_connect_timeout(), 10);
    EXPECT_EQ(delegator.get_receive_timeout(), 30);
    EXPECT_EQ(delegator.get_request_timeout(), 300);
    EXPECT_EQ(delegator.get_url(), "http://127.0.0.1:1/x");
    delegator.set_bearer_token("t");
    delegator.set_request_timeout(7);
    EXPECT_EQ(delegate->get_header("Authorization"), "Bearer t");
    EXPECT_EQ(delegator.get_header("Authorization"), "Bearer t");
    EXPECT_EQ(delegate->get_request_timeout(), 7);
}

TEST(HttpRequestDelegator, ExchangingTheProviderAffectsLaterDelegatorsOnly) {
    auto counting = std::make_shared<CountingProvider>();
    HttpRequestDelegator before("http://127.0.0.1:1/a", 10, 30, 300, true, 0);
    auto previous = support::set_http_request_delegate_provider(counting);
    ASSERT_NE(std::dynamic_pointer_cast<support::HttpRequestDelegateProviderImpl>(previous), nullptr);
    HttpRequestDelegator after("http://127.0.0.1:1/b", 10, 30, 300, true, 0);
    EXPECT_EQ(support::set_http_request_delegate_provider(nullptr), nullptr);
    EXPECT_EQ(support::get_http_request_delegate_provider(), counting);
    support::set_http_request_delegate_provider(previous);
    EXPECT_EQ(counting->created, 1);
    EXPECT_EQ(counting->last_url, "http://127.0.0.1:1/b");
}

TEST(HttpRequestDelegator, ConcurrentConstructionsEachGetTheirOwnDelegate) {
    auto counting = std::make_shared<CountingProvider>();
    auto previous = support::set_http_request_delegate_provider(counting);
    std::vector<std::unique_ptr<HttpRequestDelegator>> made(8);
    std::vector<std::thread> threads;
    for (size_t i = 0; i < made.size(); ++i) {
        threads.emplace_back([&made, i] {
            made[i] = std::make_unique<HttpRequestDelegator>("http://127.0.0.1:1/", 10, 30, 300, true, 0);
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    support::set_http_request_delegate_provider(previous);
    EXPECT_EQ(counting->created, 8);
    for (size_t i = 1; i < made.size(); ++i) {
        EXPECT_NE(made[i]->get_delegate(), made[0]->get_delegate());
    }
}
