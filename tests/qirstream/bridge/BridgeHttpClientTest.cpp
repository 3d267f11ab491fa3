#include "BridgeSimSupport.h"

#include "qirstream/bridge/BridgeHttpClient.h"
#include "qirstream/bridge/HttpClient.h"
#include "support/execution/DeleteLater.h"
#include "support/helpers/StringHelpers.h"
#include "support/http/CertificateText.h"
#include "support/http/HttpSwitches.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <thread>
#include <mutex>

namespace qirstream {
namespace {

using corvane::test::SimBridge;

class BridgeHttpClientTest : public ::testing::Test {
protected:
    // Each request makes its own TLS handshake, so the certificate it meets is the one the
    // simulator presents now.
    void SetUp() override {
        support::set_connection_reuse_enabled(false);
        ASSERT_TRUE(sim.Started());
        sim.Reset();
        sim.ClearRequests();
    }
    void TearDown() override { support::set_connection_reuse_enabled(true); }

    std::shared_ptr<Bridge> NewBridge(bool vornV2) { return corvane::test::PairedBridge(sim, vornV2); }

    SimBridge& sim = SimBridge::Get("one-area.json");
    std::shared_ptr<HttpClient> http = std::make_shared<HttpClient>();
    BridgeHttpClient client{http};
};

TEST_F(BridgeHttpClientTest, FirstContactVerifiesAndPinsTheCertificate) {
    auto fresh = SimBridge::Fresh("one-area.json");
    ASSERT_TRUE(fresh->Started());
    auto bridge = corvane::test::PairedBridge(*fresh, true);
    std::shared_ptr<HttpRequestInfo> seen;
    auto request = client.ExecuteHttpRequest(bridge, "GET", bridge->GetAuthUrl(), "", false,
                                             [&](std::shared_ptr<HttpRequestInfo> info) { seen = info; });
    ASSERT_TRUE(request);
    EXPECT_EQ(seen, request);
    EXPECT_TRUE(request->GetSuccess());
    EXPECT_EQ(request->GetStatusCode(), 200);
    // Even unpinned, a request carrying the key is verified against the bridge roots and the id.
    EXPECT_TRUE(request->GetSslVerificationEnabled());
    EXPECT_EQ(request->GetExpectedCommonName(), "a1b2c3fffe123456");
    EXPECT_EQ(request->GetTrustedCertificates(), support::get_bridge_ca_certificates());
    EXPECT_TRUE(support::certificates_equal(bridge->GetCertificate(), sim.PemOf("leaf-a1b2c3fffe123456.pem")));

    // Pinned: the roots plus the stored certificate, the id in lower case.
    auto pinned = client.ExecuteHttpRequest(bridge, "GET", bridge->GetAuthUrl(), "", false, {});
    ASSERT_TRUE(pinned->GetSuccess());
    const auto& trusted = pinned->GetTrustedCertificates();
    ASSERT_EQ(trusted.size(), support::get_bridge_ca_certificates().size() + 1);
    EXPECT_EQ(trusted.back(), bridge->GetCertificate());
}

TEST_F(BridgeHttpClientTest, SwappedCertificateFailsAndKeepsThePin) {
    auto fresh = SimBridge::Fresh("one-area.json");
    ASSERT_TRUE(fresh->Started());
    auto bridge = corvane::test::PairedBridge(*fresh, true);
    ASSERT_TRUE(client.ExecuteHttpRequest(bridge, "GET", bridge->GetAuthUrl(), "", false, {})->GetSuccess());
    const std::string pin = bridge->GetCertificate();
    ASSERT_FALSE(pin.empty());

    for (const char* name : {"selfsigned", "upper", "wrongcn", "expired"}) {
        ASSERT_EQ(fresh->Control("POST", "/control/certificate", std::string(R"({"name":")") + name + "\"}"), 200);
        int code = -1;
        std::mutex mutex;
        std::condition_variable done;
        bool finished = false;
        client.ExecuteHttpRequestAsync(
            bridge, "GET", bridge->GetAuthUrl(), "",
            [&](const support::HttpRequestError& error, const support::IHttpResponse&) {
                std::lock_guard<std::mutex> lock(mutex);
                code = error.get_code();
                finished = true;
                done.notify_all();
            },
            false, {});
        std::unique_lock<std::mutex> lock(mutex);
        done.wait(lock, [&] { return finished; });
        EXPECT_EQ(code, support::HttpRequestError::SSL_ERROR) << name;
        EXPECT_EQ(bridge->GetCertificate(), pin) << name;
    }
}

TEST_F(BridgeHttpClientTest, UnknownBridgeGetsOnlyKeyFreeRequestsUnverified) {
    auto fresh = SimBridge::Fresh("one-area.json");
    ASSERT_TRUE(fresh->Started());
    ASSERT_EQ(fresh->Control("POST", "/control/certificate", R"({"name":"selfsigned"})"), 200);
    auto bridge = std::make_shared<Bridge>(std::make_shared<BridgeSettings>());
    bridge->SetHostAndPort("127.0.0.1", fresh->Port());

    auto probe = client.ExecuteHttpRequest(bridge, "GET", bridge->GetConfigUrl(), "", false, {});
    EXPECT_FALSE(probe->GetSslVerificationEnabled());
    EXPECT_TRUE(probe->GetSuccess());
    EXPECT_EQ(probe->GetStatusCode(), 200);
    // Nothing learnt over an unverified connection is pinned.
    EXPECT_TRUE(bridge->GetCertificate().empty());

    // Pairing receives keys: never unverified, so the self-signed peer is refused.
    auto pairing = client.ExecuteHttpRequest(bridge, "POST", bridge->GetUrl(false, false), R"({"devicetype": "a#b"})",
                                             false, {});
    EXPECT_TRUE(pairing->GetSslVerificationEnabled());
    EXPECT_FALSE(pairing->GetSuccess());
    // The refused chain is not pinned, so a second attempt is refused just the same.
    EXPECT_TRUE(bridge->GetCertificate().empty());
    auto again =
        client.ExecuteHttpRequest(bridge, "POST", bridge->GetUrl(false, false), R"({"devicetype": "a#b"})", false, {});
    EXPECT_FALSE(again->GetSuccess());
    for (const auto& logged : fresh->Requests()) {
        EXPECT_NE(logged.method, "POST");
    }
}

TEST_F(BridgeHttpClientTest, HeadersByBridgeGeneration) {
    auto v2 = NewBridge(true);
    v2->SetUser("");
    auto v2Request = client.ExecuteHttpRequest(v2, "GET", v2->GetAuthUrl(), "", false, {});
    EXPECT_EQ(v2Request->GetHeader().size(), 2u);
    EXPECT_EQ(v2Request->GetHeader().at("qir-application-key"), "");
    EXPECT_EQ(v2Request->GetHeader().at("Content-Type"), "application/json");

    auto v1 = NewBridge(false);
    auto v1Request = client.ExecuteHttpRequest(v1, "GET", v1->GetConfigUrl(), "", true, {});
    EXPECT_EQ(v1Request->GetHeader().size(), 1u);
    EXPECT_EQ(v1Request->GetRequestTimeout(), 300);

    v2->SetUser(corvane::test::simUser);
    client.ExecuteHttpRequest(v2, "GET", v2->GetAuthUrl(), "", false, {});

    auto logged = sim.Requests();
    ASSERT_EQ(logged.size(), 3u);
    EXPECT_EQ(logged[2].headers.at("qir-application-key"), corvane::test::simUser);
    EXPECT_EQ(logged[2].headers.at("content-type"), "application/json");
    EXPECT_EQ(logged[1].headers.count("qir-application-key"), 0u);
    EXPECT_NE(logged[1].headers["accept"], "text/event-stream");
}

TEST_F(BridgeHttpClientTest, EventStreamRequestStaysOpenUntilCancelledFromItsOwnCallback) {
    auto bridge = NewBridge(true);
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<int> codes;
    std::atomic<int> requestId{-1};
    std::shared_ptr<HttpRequestInfo> record;
    requestId = client.ExecuteHttpRequestAsync(
        bridge, "GET", bridge->GetApiUrl(true, true), "",
        [&](const support::HttpRequestError& error, const support::IHttpResponse& response) {
            bool first = false;
            {
                std::lock_guard<std::mutex> lock(mutex);
                codes.push_back(error.get_code());
                first = codes.size() == 1;
            }
            if (first && error.get_code() == 0 && response.get_status_code() == 200) {
                // Cancelling a request from inside its own completion is safe.
                while (requestId.load() == -1) {
                    std::this_thread::yield();
                }
                client.CancelHttpRequest(requestId.load());
            }
            std::lock_guard<std::mutex> lock(mutex);
            changed.notify_all();
        },
        true, [&](std::shared_ptr<HttpRequestInfo> info) {
            record = info;
            EXPECT_EQ(info->GetHeader().at("Accept"), "text/event-stream");
            EXPECT_EQ(info->GetRequestTimeout(), 0);
        });
    ASSERT_GE(requestId.load(), 0);
    std::unique_lock<std::mutex> lock(mutex);
    changed.wait(lock, [&] { return !codes.empty() && codes.back() == support::HttpRequestError::CANCELED; });
    lock.unlock();
    record->WaitUntilFinished();
    EXPECT_EQ(codes.front(), 0);
    EXPECT_FALSE(record->GetSuccess());
}

TEST_F(BridgeHttpClientTest, NullBridgeSendsNothing) {
    bool prepared = false;
    EXPECT_EQ(client.ExecuteHttpRequest(nullptr, "GET", "https://127.0.0.1/", "", false,
                                        [&](std::shared_ptr<HttpRequestInfo>) { prepared = true; }),
              nullptr);
    EXPECT_EQ(client.ExecuteHttpRequestAsync(nullptr, "GET", "https://127.0.0.1/", "", {}, false,
                                             [&](std::shared_ptr<HttpRequestInfo>) { prepared = true; }),
              -1);
    EXPECT_FALSE(prepared);
}

class HttpClientTest : public BridgeHttpClientTest {
protected:
    std::shared_ptr<HttpRequestInfo> SimRecord(const std::string& method, const std::string& path) {
        auto record = std::make_shared<HttpRequestInfo>(method, "https://" + sim.Address() + path, "");
        record->SetTrustedCertificates(support::get_bridge_ca_certificates());
        record->SetExpectedCommonName("a1b2c3fffe123456");
        return record;
    }
};

TEST_F(HttpClientTest, StatusIsNotAFailureAndIdsIncrease) {
    ASSERT_EQ(sim.Control("POST", "/control/faults", R"({"path":"/api/config/","status":500,"body":"broken"})"), 200);
    auto first = SimRecord("GET", "/api/config/");
    const int firstId = http->ExecuteAsync(first, {});
    auto other = std::make_shared<HttpClient>();
    auto second = SimRecord("GET", "/auth/v1");
    const int secondId = other->ExecuteAsync(second, {});
    EXPECT_GT(secondId, firstId);
    first->WaitUntilFinished();
    second->WaitUntilFinished();
    EXPECT_TRUE(first->GetSuccess());
    EXPECT_EQ(first->GetStatusCode(), 500);
    EXPECT_EQ(first->GetResponse(), "broken");
}

TEST_F(HttpClientTest, RecordInFlightIsRefusedAndExecuteWaitsForIt) {
    ASSERT_EQ(sim.Control("POST", "/control/faults", R"({"path":"/api/config/","delay_ms":200})"), 200);
    auto record = SimRecord("GET", "/api/config/");
    ASSERT_GE(http->ExecuteAsync(record, {}), 0);
    EXPECT_EQ(http->ExecuteAsync(record, {}), -1);
    http->Execute(record);  // waits for the first run
    EXPECT_TRUE(record->IsFinished());
    EXPECT_EQ(record->GetStatusCode(), 200);
}

TEST_F(HttpClientTest, ConnectionFailureKeepsPreviousOutcome) {
    auto record = std::make_shared<HttpRequestInfo>("GET", "https://127.0.0.1:1/", "");
    record->SetStatusCode(77);
    bool called = false;
    http->ExecuteAsync(record, [&](const support::HttpRequestError& error, const support::IHttpResponse&) {
        called = error.get_code() != 0;
    });
    record->WaitUntilFinished();
    EXPECT_TRUE(called);
    EXPECT_FALSE(record->GetSuccess());
    EXPECT_EQ(record->GetStatusCode(), 77);
}

TEST_F(HttpClientTest, TokenHeaderLosesToExplicitAuthorization) {
    auto record = SimRecord("GET", "/auth/v1");
    record->SetToken("bearer-token");
    record->SetHeader({{"Authorization", "Explicit"}});
    http->Execute(record);
    const auto logged = sim.Requests();
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_EQ(logged[0].headers.at("authorization"), "Explicit");
}

TEST_F(HttpClientTest, DestroyingTheClientCancelsWithoutCallbacks) {
    ASSERT_EQ(sim.Control("POST", "/control/faults", R"({"path":"/api/config/","action":"hang"})"), 200);
    auto client = std::make_shared<HttpClient>();
    std::atomic<bool> called{false};
    auto record = SimRecord("GET", "/api/config/");
    ASSERT_GE(client->ExecuteAsync(record, [&](const auto&, const auto&) { called = true; }), 0);
    client.reset();
    EXPECT_FALSE(called.load());
    EXPECT_FALSE(record->IsFinished());
}

TEST_F(HttpClientTest, UnknownIdCancelDoesNothing) {
    http->CancelRequest(123456789);
    auto record = SimRecord("GET", "/api/config/");
    http->Execute(record);
    EXPECT_EQ(record->GetStatusCode(), 200);
}

// While the process exits, a request is freed at once, on the thread that lets it go: a completion
// whose callback lets go of its client's last owner then frees its own transfer, and with it the
// handler that runs and the error and response it was given. The record is finished all the same.
// In a child process, whose deletions are closed as at the exit.
TEST(HttpClientExitTest, ACompletionThatLetsItsClientGoDuringTheExitFinishesItsRecord) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            support::deletion_executor<IHttpClient::HttpRequest>().shutdown();
            auto owner = std::make_shared<std::shared_ptr<HttpClient>>(std::make_shared<HttpClient>());
            HttpClient& client = **owner;
            // Refused at once: nothing listens at port 1.
            auto record = std::make_shared<HttpRequestInfo>("GET", "https://127.0.0.1:1/", "");
            const int id = client.ExecuteAsync(record, [owner](const auto&, const auto&) { owner->reset(); });
            owner.reset();
            if (id == -1) {
                std::exit(2);
            }
            record->WaitUntilFinished();
            std::exit(record->GetSuccess() ? 3 : 0);
        },
        testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace qirstream
