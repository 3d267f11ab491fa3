#include "BridgeSimSupport.h"

#include "qirstream/model/AppSettings.h"
#include "qirstream/bridge/Authenticator.h"
#include "qirstream/bridge/BridgeHttpClient.h"
#include "qirstream/bridge/HttpClient.h"
#include "support/http/CertificateText.h"
#include "support/http/HttpSwitches.h"

#include <gtest/gtest.h>

namespace qirstream {
namespace {

using corvane::test::SimBridge;

TEST(AuthenticatorDeviceType, NamesAreCleanedAndCut) {
    EXPECT_EQ(Authenticator::GetDeviceType("Cor#vane", "my#pc#"), "Corvane#mypc");
    EXPECT_EQ(Authenticator::GetDeviceType("ABCDEFGHIJKLMNOPQRSTUVWXY", "abcdefghijklmnopqrstuvwxy"),
              "ABCDEFGHIJKLMNOPQRST#abcdefghijklmnopqrs");
    // A cut never splits a character: "é" takes two bytes at positions 19 and 20.
    EXPECT_EQ(Authenticator::GetDeviceType("ABCDEFGHIJKLMNOPQRSé", "pc"), "ABCDEFGHIJKLMNOPQRS#pc");
}

TEST(AuthenticatorBody, ExactBytes) {
    EXPECT_EQ(Authenticator::GetRegistrationBody("Corvane#pc", true),
              "{\"devicetype\": \"Corvane#pc\", \"generateclientkey\": true\n}");
    EXPECT_EQ(Authenticator::GetRegistrationBody("Corvane#pc", false), "{\"devicetype\": \"Corvane#pc\"}");
    EXPECT_EQ(Authenticator::GetRegistrationBody("a\"b#c\\d", false), "{\"devicetype\": \"a\\\"b#c\\\\d\"}");
}

class AuthenticatorTest : public ::testing::Test {
protected:
    void SetUp() override {
        support::set_connection_reuse_enabled(false);
        ASSERT_TRUE(sim.Started());
        sim.Reset();
        sim.ClearRequests();
        settings->SetAppName("Corvane");
        settings->SetDeviceName("test \"pc\"");
    }
    void TearDown() override { support::set_connection_reuse_enabled(true); }

    // A bridge as the search reports it: identity known, no key.
    std::shared_ptr<Bridge> FoundBridge() {
        auto bridge = corvane::test::PairedBridge(sim, true);
        bridge->SetUser("");
        bridge->SetClientKey("");
        bridge->SetIsAuthorized(false);
        return bridge;
    }

    void Authenticate(const std::shared_ptr<Bridge>& bridge) {
        int calls = 0;
        authenticator.Authenticate(bridge, settings, [&](std::shared_ptr<Bridge> reported) {
            EXPECT_EQ(reported, bridge);
            ++calls;
        });
        EXPECT_EQ(calls, 1);
    }

    SimBridge& sim = SimBridge::Get("one-area.json");
    std::shared_ptr<BridgeHttpClient> client = std::make_shared<BridgeHttpClient>(std::make_shared<HttpClient>());
    Authenticator authenticator{client};
    std::shared_ptr<AppSettings> settings = std::make_shared<AppSettings>();
};

TEST_F(AuthenticatorTest, PairsOnceTheLinkButtonIsPressed) {
    auto bridge = FoundBridge();
    Authenticate(bridge);
    EXPECT_FALSE(bridge->IsAuthorized());
    EXPECT_TRUE(bridge->IsValidIp());
    EXPECT_TRUE(bridge->GetUser().empty());

    ASSERT_EQ(sim.Control("POST", "/control/linkbutton", "{}"), 200);
    Authenticate(bridge);
    EXPECT_TRUE(bridge->IsAuthorized());
    EXPECT_FALSE(bridge->GetUser().empty());
    EXPECT_EQ(bridge->GetClientKey().size(), 32u);
    EXPECT_FALSE(bridge->GetCertificate().empty());

    const std::string expectedBody = "{\"devicetype\": \"Corvane#test \\\"pc\\\"\", \"generateclientkey\": true\n}";
    const auto logged = sim.Requests();
    ASSERT_EQ(logged.size(), 2u);
    for (const auto& request : logged) {
        EXPECT_EQ(request.method, "POST");
        EXPECT_EQ(request.target, "/api/");
        EXPECT_EQ(request.body, expectedBody);
    }
    bool known = false;
    const auto state = sim.State();
    for (const auto& application : state.get("applications")) {
        known = known || application.get("username").as_string() == bridge->GetUser();
    }
    EXPECT_TRUE(known);
}

TEST_F(AuthenticatorTest, OldApiVersionSendsShortBody) {
    auto bridge = FoundBridge();
    bridge->SetApiversion("1.10.0");
    Authenticate(bridge);
    const auto logged = sim.Requests();
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_EQ(logged[0].body, "{\"devicetype\": \"Corvane#test \\\"pc\\\"\"}");
}

struct ReplyCase {
    const char* name;
    const char* body;
    bool askedClientKey;
    bool authorized;
    const char* user;
    const char* clientKey;
    const char* apiVersion;
    bool validIp;
};

class AuthenticatorReplies : public AuthenticatorTest, public ::testing::WithParamInterface<ReplyCase> {};

TEST_P(AuthenticatorReplies, OutcomeOnTheRecord) {
    const auto& row = GetParam();
    std::string fault = std::string(R"({"path":"/api/","method":"POST","status":200,"body":)") +
                        support::JSONNode::make_string("", row.body).write() + "}";
    ASSERT_EQ(sim.Control("POST", "/control/faults", fault), 200) << fault;
    auto bridge = FoundBridge();
    bridge->SetUser("old-user");
    bridge->SetClientKey("old-key");
    bridge->SetApiversion(row.askedClientKey ? "" : "1.10.0");
    const std::string apiBefore = bridge->GetApiversion();
    Authenticate(bridge);
    EXPECT_EQ(bridge->IsAuthorized(), row.authorized);
    EXPECT_EQ(bridge->GetUser(), row.user);
    EXPECT_EQ(bridge->GetClientKey(), row.clientKey);
    EXPECT_EQ(bridge->GetApiversion(), row.apiVersion ? std::string(row.apiVersion) : apiBefore);
    EXPECT_EQ(bridge->IsValidIp(), row.validIp);
}

INSTANTIATE_TEST_SUITE_P(
    Replies, AuthenticatorReplies,
    ::testing::Values(
        ReplyCase{"both", R"([{"success":{"username":"u1","clientkey":"k1"}}])", true, true, "u1", "k1", nullptr, true},
        ReplyCase{"userOnly", R"([{"success":{"username":"u2"}}])", true, true, "u2", "old-key", nullptr, true},
        ReplyCase{"noUsername", R"([{"success":{}}])", true, false, "old-user", "old-key", nullptr, true},
        ReplyCase{"refused", R"([{"error":{"type":101}}])", true, false, "old-user", "old-key", nullptr, true},
        ReplyCase{"oldApi", R"([{"error":{"type":6}}])", true, false, "old-user", "old-key", "0.0.0", true},
        ReplyCase{"oldApiNotAsked", R"([{"error":{"type":6}}])", false, false, "old-user", "old-key", nullptr, true},
        ReplyCase{"emptyArray", "[]", true, false, "old-user", "old-key", nullptr, true},
        ReplyCase{"html", "<html></html>", true, false, "old-user", "old-key", nullptr, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(AuthenticatorTest, MigrationProbesUntilOneAccepts) {
    auto old = corvane::test::PairedBridge(sim, false);
    old->SetSelectedGroup("200");
    auto refusing = FoundBridge();
    refusing->SetUser("kept");
    auto accepting = FoundBridge();
    auto unprobed = FoundBridge();
    // The first candidate answers 403 once.
    ASSERT_EQ(sim.Control("POST", "/control/faults", R"({"path":"/auth/v1","status":403,"count":1})"), 200);
    auto candidates = std::make_shared<IBridgeAuthenticator::BridgeList>(
        IBridgeAuthenticator::BridgeList{refusing, accepting, unprobed});
    auto migrated = authenticator.MigrateBridge(old, candidates);
    EXPECT_EQ(migrated, accepting);
    EXPECT_EQ(refusing->GetUser(), "kept");
    EXPECT_EQ(accepting->GetUser(), old->GetUser());
    EXPECT_EQ(accepting->GetClientKey(), old->GetClientKey());
    EXPECT_EQ(accepting->GetSelectedGroup(), "200");
    EXPECT_TRUE(accepting->IsAuthorized());
    const auto logged = sim.Requests();
    ASSERT_EQ(logged.size(), 2u);
    EXPECT_EQ(logged[1].target, "/auth/v1");
    EXPECT_EQ(logged[1].headers.at("qir-application-key"), old->GetUser());
}

TEST_F(AuthenticatorTest, MigrationNeverSendsTheKeyToAnUnverifiedCandidate) {
    auto fresh = SimBridge::Fresh("one-area.json");
    ASSERT_TRUE(fresh->Started());
    ASSERT_EQ(fresh->Control("POST", "/control/certificate", R"({"name":"selfsigned"})"), 200);
    auto old = corvane::test::PairedBridge(*fresh, false);
    auto candidate = corvane::test::PairedBridge(*fresh, true);
    candidate->SetUser("");
    auto anonymous = corvane::test::PairedBridge(*fresh, true);
    anonymous->SetId("");
    auto candidates =
        std::make_shared<IBridgeAuthenticator::BridgeList>(IBridgeAuthenticator::BridgeList{anonymous, candidate});
    EXPECT_EQ(authenticator.MigrateBridge(old, candidates), nullptr);
    EXPECT_TRUE(fresh->Requests().empty());
    EXPECT_EQ(candidate->GetUser(), "");
    EXPECT_EQ(authenticator.MigrateBridge(old, std::make_shared<IBridgeAuthenticator::BridgeList>()), nullptr);
}

// A bridge met before in the same process resumes its TLS session (or keeps its connection), so
// the handshake of the pairing shows no certificate; the pinned certificate must still come.
TEST_F(AuthenticatorTest, PairingPinsTheCertificateWhetherOrNotTheBridgeWasMetBefore) {
    const struct {
        const char* name;
        int earlierContacts;
        bool keepConnections;
    } rows[] = {
        {"fresh simulator", 0, false},
        {"met before, session resumed", 2, false},
        {"met before, connection kept", 2, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        support::set_connection_reuse_enabled(row.keepConnections);
        auto fresh = SimBridge::Fresh("one-area.json");
        ASSERT_TRUE(fresh->Started());
        auto bridge = corvane::test::PairedBridge(*fresh, true);
        bridge->SetUser("");
        bridge->SetClientKey("");
        bridge->SetIsAuthorized(false);
        for (int contact = 0; contact < row.earlierContacts; ++contact) {
            // The link button is not pressed yet: the bridge refuses, the handshake is made.
            Authenticate(bridge);
            ASSERT_FALSE(bridge->IsAuthorized());
            bridge->SetCertificate("");
        }
        ASSERT_EQ(fresh->Control("POST", "/control/linkbutton", "{}"), 200);
        Authenticate(bridge);
        EXPECT_TRUE(bridge->IsAuthorized());
        EXPECT_TRUE(support::certificates_equal(bridge->GetCertificate(), fresh->PemOf("leaf-a1b2c3fffe123456.pem")))
            << "pinned: " << bridge->GetCertificate();
    }
}

}  // namespace
}  // namespace qirstream
