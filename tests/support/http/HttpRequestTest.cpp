#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "common/http/HttpTestPeer.h"
#include "support/http/CurlHttpClient.h"
#include "support/http/HttpMonitor.h"
#include "support/http/HttpRequest.h"
#include "support/http/HttpRequestDelegator.h"
#include "support/http/HttpRequestTask.h"
#include "support/http/HttpResponse.h"
#include "support/http/HttpSwitches.h"
#include "support/http/TrustTable.h"
#include "tests/support/http/HttpTestSupport.h"

using corvane::test::Deliveries;
using corvane::test::HttpTestPeer;
using corvane::test::LogCapture;
using support::HttpClientRequest;
using support::HttpRequest;
using support::HttpRequestError;
using support::IHttpResponse;

namespace {

// Keeps what a request hands to its client; a test delivers the outcome itself.
class RecordingClient : public support::IHttpClient {
public:
    void* execute(const HttpClientRequest& request, support::HttpResponseCallback callback) override {
        std::lock_guard<std::mutex> lock(mutex);
        records.push_back(request);
        callbacks.push_back(std::move(callback));
        return reinterpret_cast<void*>(records.size());
    }

    void cancel(void* handle) override {
        std::lock_guard<std::mutex> lock(mutex);
        cancelled.push_back(handle);
    }

    std::mutex mutex;
    std::vector<HttpClientRequest> records;
    std::vector<support::HttpResponseCallback> callbacks;
    std::vector<void*> cancelled;
};

class RecordingObserver : public support::HttpMonitorObserver {
public:
    void request_performed(const support::IHttpRequest& request, int result) override {
        methods.push_back(request.get_method());
        bodies.push_back(request.get_body());
        results.push_back(result);
    }
    void response_received(const IHttpResponse& response, const HttpRequestError& error) override {
        statuses.push_back(response.get_status_code());
        codes.push_back(error.get_code());
    }

    std::vector<std::string> methods;
    std::vector<std::string> bodies;
    std::vector<int> results;
    std::vector<int> statuses;
    std::vector<HttpRequestError::ErrorCode> codes;
};

class HttpRequestModelTest : public ::testing::Test {
protected:
    void SetUp() override {
        HttpRequest::set_default_http_client(client);
        support::HttpMonitor::add_observer(&observer);
    }
    void TearDown() override {
        support::HttpMonitor::remove_observer(&observer);
        HttpRequest::set_default_http_client(nullptr);
    }

    static void ignore(const HttpRequestError&, const IHttpResponse&) {}

    std::shared_ptr<RecordingClient> client = std::make_shared<RecordingClient>();
    RecordingObserver observer;
};

}  // namespace

TEST_F(HttpRequestModelTest, EachCallHandsASnapshotOfTheSettingsToTheClient) {
    HttpRequest request("https://192.168.1.20/api/x", 10, 30, 300, true, 0);
    request.set_header("X-One", "1");
    request.set_proxy("proxy.local", 3128);
    request.set_connect_timeout(4);
    request.set_request_timeout(60);
    request.set_expected_common_name("bridge-a");
    request.set_trusted_certificates({"root text"});
    request.set_download_file_path("/tmp/out.bin");
    request.set_md5_digest_enabled(true);
    EXPECT_EQ(request.do_put("payload", ignore), 0);
    request.set_header("X-One", "changed");

    ASSERT_EQ(client->records.size(), 1u);
    const HttpClientRequest& record = client->records[0];
    EXPECT_EQ(record.url, "https://192.168.1.20/api/x");
    EXPECT_EQ(record.method, "PUT");
    EXPECT_EQ(record.body, "payload");
    EXPECT_EQ(record.headers.at("X-One"), "1");
    EXPECT_EQ(record.proxy, "proxy.local");
    EXPECT_EQ(record.proxy_port, 3128);
    EXPECT_EQ(record.connect_timeout, 4);
    EXPECT_EQ(record.timeout, 60);
    EXPECT_EQ(record.common_name, "bridge-a");
    EXPECT_EQ(record.trusted_certificates, std::vector<std::string>{"root text"});
    EXPECT_TRUE(record.verify_ssl);
    EXPECT_EQ(record.download_path, "/tmp/out.bin");
    EXPECT_TRUE(record.generate_md5);
}

// A response that counts how often its body is read.
class BodyCountingResponse : public support::HttpResponse {
public:
    std::string get_body() const override {
        ++reads;
        return support::HttpResponse::get_body();
    }
    mutable int reads = 0;
};

// A large body is read (copied and masked) for the debug line only when that line is written.
TEST_F(HttpRequestModelTest, ResponseBodyIsReadForTheLogOnlyWhenTheLineIsWritten) {
    support::log::Log::instance.configure_console(3, support::log::all_components);
    for (const bool written : {false, true}) {
        std::unique_ptr<LogCapture> capture = written ? std::make_unique<LogCapture>() : nullptr;
        HttpRequest request("https://192.168.1.20/api/config", 10, 30, 300, true, 0);
        request.do_get(ignore);
        BodyCountingResponse response;
        response.set_body(std::string(1 << 20, 'b'));
        client->callbacks.back()(HttpRequestError("done", HttpRequestError::SUCCESS), response);
        EXPECT_EQ(response.reads, written ? 1 : 0) << (written ? "written" : "dropped");
    }
}

// The task's options reach the transfer through the delegating request it holds.
TEST_F(HttpRequestModelTest, TaskBodyLimitAndRedirectSwitchReachTheClient) {
    support::HttpRequestTask::Options defaults;
    support::HttpRequestTask::Options probe;
    probe.max_body_size = 4096;
    probe.follow_redirects = false;
    for (const auto* options : {&defaults, &probe}) {
        support::HttpRequestTask task("https://192.168.1.20/api/nouser/config", options);
        task.execute([] {});
    }
    ASSERT_EQ(client->records.size(), 2u);
    EXPECT_EQ(client->records[0].max_body_size, HttpClientRequest::default_max_body_size);
    EXPECT_TRUE(client->records[0].follow_redirects);
    EXPECT_EQ(client->records[1].max_body_size, 4096u);
    EXPECT_FALSE(client->records[1].follow_redirects);
}

TEST_F(HttpRequestModelTest, ConvenienceCallsUseTheirMethodAndBody) {
    HttpRequest request("http://127.0.0.1:1/", 10, 30, 300, true, 0);
    support::File file{"bytes"};
    request.do_get(ignore);
    request.do_post("body", &file, ignore);
    request.do_put("put", ignore);
    request.do_delete(ignore);
    ASSERT_EQ(client->records.size(), 4u);
    EXPECT_EQ(client->records[0].method, "GET");
    EXPECT_EQ(client->records[1].method, "POST");
    EXPECT_EQ(client->records[1].file, &file);
    EXPECT_EQ(client->records[2].body, "put");
    EXPECT_EQ(client->records[3].method, "DELETE");
    EXPECT_EQ(client->records[3].body, "");
    // Each new call released the transfer of the one before.
    EXPECT_EQ(client->cancelled.size(), 3u);
    EXPECT_EQ(request.get_content_type(), "multipart/form-data");
}

TEST_F(HttpRequestModelTest, TrustTableFillsAnEmptyListAndTheSwitchTurnsVerificationOff) {
    HttpRequest request("https://api.dravlen.example/x", 10, 30, 300, true, 0);
    request.do_get(ignore);
    EXPECT_EQ(client->records[0].trusted_certificates,
              support::get_trusted_certificates_for_url("https://api.dravlen.example/x"));
    EXPECT_FALSE(client->records[0].trusted_certificates.empty());

    support::set_ssl_verification_disabled(true);
    request.do_get(ignore);
    support::set_ssl_verification_disabled(false);
    EXPECT_FALSE(client->records[1].verify_ssl);

    request.set_trusted_certificates({"own"});
    request.do_get(ignore);
    EXPECT_EQ(client->records[2].trusted_certificates, std::vector<std::string>{"own"});
    EXPECT_TRUE(client->records[2].verify_ssl);
}

TEST_F(HttpRequestModelTest, MonitorSeesMethodAndBodyOnlyDuringTheNotification) {
    HttpRequest request("http://127.0.0.1:1/", 10, 30, 300, true, 0);
    request.do_post("the body", nullptr, ignore);
    request.do_get(ignore);
    EXPECT_EQ(observer.methods, (std::vector<std::string>{"POST", "GET"}));
    EXPECT_EQ(observer.bodies, (std::vector<std::string>{"the body", ""}));
    EXPECT_EQ(observer.results, (std::vector<int>{0, 0}));
    EXPECT_EQ(request.get_method(), "");
    EXPECT_EQ(request.get_body(), "");
}

TEST_F(HttpRequestModelTest, ResponsesReachTheMonitorUnlessTheSecurityLevelIsOne) {
    for (int level : {0, 1}) {
        SCOPED_TRACE(level);
        RecordingObserver watcher;
        support::HttpMonitor::add_observer(&watcher);
        HttpRequest request("http://127.0.0.1:1/", 10, 30, 300, true, level);
        int calls = 0;
        request.do_get([&](const HttpRequestError& error, const IHttpResponse& response) {
            ++calls;
            EXPECT_EQ(response.get_status_code(), 404);
            EXPECT_EQ(error.get_code(), HttpRequestError::SUCCESS);
        });
        client->callbacks.back()(HttpRequestError(), support::HttpResponse(404, "missing"));
        support::HttpMonitor::remove_observer(&watcher);
        EXPECT_EQ(calls, 1);
        EXPECT_EQ(watcher.methods.size(), 1u);
        EXPECT_EQ(watcher.statuses, level == 1 ? std::vector<int>{} : std::vector<int>{404});
    }
}

namespace {

// Runs the held work from inside the call that started the transfer: the earliest moment an
// answer on another thread can arrive.
class AnsweringObserver : public support::HttpMonitorObserver {
public:
    void request_performed(const support::IHttpRequest&, int) override {
        if (answer) {
            std::exchange(answer, {})();
        }
    }
    void response_received(const IHttpResponse&, const HttpRequestError&) override {}

    std::function<void()> answer;
};

}  // namespace

TEST_F(HttpRequestModelTest, DelegatorReleasedByItsAnswerBeforeItsCallReturns) {
    AnsweringObserver answering;
    support::HttpMonitor::add_observer(&answering);
    auto* delegator = new support::HttpRequestDelegator("http://127.0.0.1:1/", 10, 30, 300, true, 0);
    int answers = 0;
    answering.answer = [&] { client->callbacks.at(0)(HttpRequestError(), support::HttpResponse(200, "x")); };
    EXPECT_EQ(delegator->do_get([&](const HttpRequestError&, const IHttpResponse&) {
        ++answers;
        delete delegator;
    }),
              0);
    support::HttpMonitor::remove_observer(&answering);
    EXPECT_EQ(answers, 1);
    EXPECT_EQ(observer.methods, (std::vector<std::string>{"GET"}));
    // The transfer is given back once the call is over and nothing refers to the request.
    EXPECT_EQ(client->cancelled.size(), 1u);
}

TEST_F(HttpRequestModelTest, HeadersAreExactNamesAndAuthorizationIsReplaced) {
    HttpRequest request("http://127.0.0.1:1/", 10, 30, 300, true, 0);
    request.set_content_type("application/json");
    EXPECT_EQ(request.get_header("content-type"), "");
    EXPECT_EQ(request.get_header("Content-Type"), "application/json");
    request.set_bearer_token("abc");
    EXPECT_EQ(request.get_header("Authorization"), "Bearer abc");
    request.set_digest_authorization("u", "r", "n", "/x", "resp");
    EXPECT_EQ(request.get_header("Authorization"),
              "Digest username=\"u\", realm=\"r\", nonce=\"n\", uri=\"/x\", response=\"resp\"");
}

TEST_F(HttpRequestModelTest, ClientIsKeptAcrossAResetOfTheDefault) {
    HttpRequest before("http://127.0.0.1:1/", 10, 30, 300, true, 0);
    HttpRequest::reset_default_http_client();
    HttpRequest after("http://127.0.0.1:1/", 10, 30, 300, true, 0);
    EXPECT_EQ(before.get_http_client(), client);
    EXPECT_NE(after.get_http_client(), client);
    EXPECT_NE(std::dynamic_pointer_cast<support::CurlHttpClient>(after.get_http_client()), nullptr);
    EXPECT_EQ(HttpRequest::get_default_http_client(), after.get_http_client());
}

TEST_F(HttpRequestModelTest, LogLinesCarryNoSecrets) {
    LogCapture log;
    HttpRequest request("http://127.0.0.1:1/api/SeCrEtAppKey123/lights?token=tok456", 10, 30, 300, true, 0);
    request.do_put("{\"clientkey\":\"ck789\",\"on\":true}", ignore);
    client->callbacks.back()(HttpRequestError(),
                             support::HttpResponse(200, "[{\"success\":{\"username\":\"user000\"}}]"));
    const auto lines = log.all();
    ASSERT_GE(lines.size(), 2u);
    for (const std::string& line : lines) {
        for (const char* secret : {"SeCrEtAppKey123", "tok456", "ck789", "user000"}) {
            EXPECT_EQ(line.find(secret), std::string::npos) << line;
        }
    }
    EXPECT_TRUE(log.contains("\"on\":true"));
}

TEST_F(HttpRequestModelTest, RequestWithLoggingOffWritesNothing) {
    LogCapture log;
    HttpRequest request("http://127.0.0.1:1/", 10, 30, 300, false, 0);
    request.set_header("Bad", "a\r\nb");
    request.do_get(ignore);
    client->callbacks.back()(HttpRequestError(), support::HttpResponse(200, "x"));
    EXPECT_TRUE(log.all().empty());
}

namespace {

class HttpRequestOverCurl : public ::testing::Test {
protected:
    void SetUp() override { HttpRequest::set_default_http_client(nullptr); }
    // Drops the client, and with it its kept connections, before the peer stops.
    void TearDown() override { HttpRequest::set_default_http_client(nullptr); }

    HttpTestPeer peer;
};

}  // namespace

TEST_F(HttpRequestOverCurl, ResendCancelsTheRunningTransferFirst) {
    Deliveries first;
    Deliveries second;
    {
        HttpRequest request(peer.url("/slow/10000"), 10, 30, 300, true, 0);
        request.do_get(first.callback());
        ASSERT_TRUE(peer.wait_for_hits("/slow/10000", 1, std::chrono::seconds(10)));
        request.set_url(peer.url("/status/201"));
        request.do_get(second.callback());
        ASSERT_EQ(first.final_count(), 1u);
        EXPECT_EQ(first.final_delivery().error.get_code(), HttpRequestError::CANCELED);
        ASSERT_TRUE(second.wait_finals(1));
        EXPECT_EQ(second.final_delivery().response->get_status_code(), 201);
    }
    EXPECT_EQ(first.all().size(), 1u);
    EXPECT_EQ(second.all().size(), 1u);
}

TEST_F(HttpRequestOverCurl, UploadThroughTheRequestSendsAMultipartForm) {
    support::File file{"0123456789"};
    Deliveries deliveries;
    HttpRequest request(peer.url("/upload"), 10, 30, 300, true, 0);
    request.set_content_type("application/json");
    request.do_post("", &file, deliveries.callback());
    ASSERT_TRUE(deliveries.wait_finals(1));
    EXPECT_EQ(deliveries.final_delivery().body, "name=file filename=file.fw length=10");
    EXPECT_NE(peer.last_request().header("Content-Type").find("multipart/form-data; boundary="), std::string::npos);
}

TEST_F(HttpRequestOverCurl, DestroyingARequestCancelsItsTransfer) {
    Deliveries deliveries;
    {
        HttpRequest request(peer.url("/slow/10000"), 10, 30, 300, true, 0);
        request.do_get(deliveries.callback());
        ASSERT_TRUE(peer.wait_for_hits("/slow/10000", 1, std::chrono::seconds(10)));
    }
    ASSERT_EQ(deliveries.final_count(), 1u);
    EXPECT_EQ(deliveries.final_delivery().error.get_code(), HttpRequestError::CANCELED);
}
