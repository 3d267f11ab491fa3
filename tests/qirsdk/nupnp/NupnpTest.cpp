#include "qirsdk/core/Sdk.h"
#include "qirsdk/nupnp/BridgeDiscoveryNupnp.h"
#include "qirsdk/nupnp/BridgeDiscoveryNupnpTask.h"
#include "qirsdk/nupnp/NupnpRequestTask.h"

#include "common/http/HttpTestPeer.h"
#include "common/log/LogSinkCapture.h"
#include "support/http/HttpResponse.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <set>

namespace qirsdk {
namespace {

struct ReplyCase {
    const char* label;
    int status;
    std::string body;
    std::vector<std::string> candidates;
    std::string logged;  // a line the parse writes, empty for none
};

void PrintTo(const ReplyCase& reply_case, std::ostream* out) {
    *out << reply_case.label;
}

class NupnpReply : public ::testing::TestWithParam<ReplyCase> {};

TEST_P(NupnpReply, YieldsTheListedIpv4Addresses) {
    corvane::test::LogSinkCapture log;
    const support::HttpRequestError success("", support::HttpRequestError::SUCCESS);
    const support::HttpResponse response(GetParam().status, GetParam().body.c_str(), GetParam().body.size());
    const auto candidates = BridgeDiscoveryNupnpTask::parse_nupnp_response(&success, &response);
    std::vector<std::string> ips;
    for (const auto& candidate : candidates) {
        EXPECT_STREQ(candidate->get_unique_id(), "");
        ips.push_back(candidate->get_ip());
    }
    EXPECT_EQ(ips, GetParam().candidates);
    if (!GetParam().logged.empty()) {
        EXPECT_TRUE(log.contains(GetParam().logged)) << GetParam().logged;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Bodies, NupnpReply,
    ::testing::Values(
        ReplyCase{"OneBridge", 200, R"([{"id":"x","internalipaddress":"192.168.1.20","port":443}])", {"192.168.1.20"}, ""},
        ReplyCase{"EmptyArray", 200, "[]", {}, ""},
        ReplyCase{"ElementWithoutAddress", 200, R"([{"id":"x"},{"internalipaddress":"10.0.0.2"}])", {"10.0.0.2"},
                  "BridgeDiscoveryNupnpTask: missing internalipaddress node"},
        ReplyCase{"ElementNotAnObject", 200, R"(["10.0.0.2", 5])", {}, "missing internalipaddress node"},
        ReplyCase{"ObjectRootIsWalkedByMember", 200, R"({"internalipaddress":"10.0.0.2"})", {},
                  "missing internalipaddress node"},
        ReplyCase{"RepeatsAreDropped", 200,
                  R"([{"internalipaddress":"10.0.0.2"},{"internalipaddress":"10.0.0.3"},{"internalipaddress":"10.0.0.2"}])",
                  {"10.0.0.2", "10.0.0.3"}, ""},
        ReplyCase{"UnspecifiedAndBroadcastNeverAsked", 200,
                  R"([{"internalipaddress":"0.0.0.0"},{"internalipaddress":"255.255.255.255"}])", {},
                  "not an IPv4 address"},
        ReplyCase{"ServerErrorWithAValidBody", 500, R"([{"internalipaddress":"10.0.0.2"}])", {"10.0.0.2"}, ""},
        ReplyCase{"PlainTextNotFound", 404, "not found", {}, "BridgeDiscoveryNupnpTask: invalid json, got http status 404"},
        ReplyCase{"EmptyBody", 200, "", {}, "invalid json, got http status 200"},
        ReplyCase{"TrailingData", 200, "[] []", {}, "invalid json"},
        ReplyCase{"HostNameNeverAsked", 200, R"([{"internalipaddress":"evil.example"}])", {},
                  "internalipaddress is not an IPv4 address"},
        ReplyCase{"PathNeverAsked", 200, R"([{"internalipaddress":"10.0.0.2/x?y"}])", {}, "not an IPv4 address"},
        ReplyCase{"PortNeverAsked", 200, R"([{"internalipaddress":"10.0.0.2:8080"}])", {}, "not an IPv4 address"},
        ReplyCase{"NumberNeverAsked", 200, R"([{"internalipaddress":42}])", {}, "not an IPv4 address"}));

// Tens of thousands of entries: the first distinct addresses up to the limit, each checked once,
// and a bounded number of log lines however many entries are skipped.
TEST(NupnpReply, LongReplyGivesAtMostTheCandidateLimit) {
    corvane::test::LogSinkCapture log;
    std::string body = "[";
    for (int i = 0; i < 40000; ++i) {
        const std::string ip = "10.1." + std::to_string(i / 250 % 250) + "." + std::to_string(i % 250 + 1);
        body += R"({"internalipaddress":")" + (i % 2 == 0 ? std::string("10.0.0.2") : ip) + R"("},{"id":"junk"},)";
    }
    body += "[]]";
    const auto addresses = BridgeDiscoveryNupnpTask::candidate_addresses(body);
    ASSERT_TRUE(addresses.has_value());
    ASSERT_EQ(addresses->size(), BridgeDiscoveryNupnpTask::max_candidates);
    EXPECT_EQ(addresses->front(), "10.0.0.2");
    EXPECT_EQ(std::set<std::string>(addresses->begin(), addresses->end()).size(), addresses->size());
    EXPECT_LT(log.all().size(), 20u);
}

struct ServiceRequestCase {
    const char* label;
    std::string path;
    bool succeeds;
    int status;
};

void PrintTo(const ServiceRequestCase& request_case, std::ostream* out) {
    *out << request_case.label;
}

class NupnpServiceRequest : public ::testing::TestWithParam<ServiceRequestCase> {};

// The service request with its own options: a reply longer than the limit fails while it is
// received, and a redirect is not followed.
TEST_P(NupnpServiceRequest, KeepsToItsLimitAndItsHost) {
    corvane::test::HttpTestPeer peer;
    NupnpRequestTask task(peer.url(GetParam().path), BridgeDiscoveryNupnpTask::get_nupnp_request_options(), {});
    std::promise<void> finished;
    task.execute([&finished] { finished.set_value(); });
    ASSERT_EQ(finished.get_future().wait_for(std::chrono::seconds(20)), std::future_status::ready);
    ASSERT_NE(task.get_error(), nullptr);
    EXPECT_EQ(task.get_error()->get_code() == support::HttpRequestError::SUCCESS, GetParam().succeeds)
        << task.get_error()->get_message();
    if (GetParam().succeeds) {
        EXPECT_EQ(task.get_response()->get_status_code(), GetParam().status);
    }
    EXPECT_EQ(peer.hits("/redirect/0"), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Replies, NupnpServiceRequest,
    ::testing::Values(
        ServiceRequestCase{"AtTheLimit", "/download/" + std::to_string(BridgeDiscoveryNupnpTask::max_body_size), true,
                           200},
        ServiceRequestCase{"OneByteOver", "/download/" + std::to_string(BridgeDiscoveryNupnpTask::max_body_size + 1),
                           false, 0},
        ServiceRequestCase{"RedirectIsTheAnswer", "/redirect/1", true, 302}),
    [](const ::testing::TestParamInfo<ServiceRequestCase>& info) { return std::string(info.param.label); });

TEST(NupnpReply, FailedRequestYieldsNothing) {
    corvane::test::LogSinkCapture log;
    const support::HttpRequestError failure("refused", support::HttpRequestError::COULD_NOT_CONNECT);
    const support::HttpResponse response(0, "");
    EXPECT_TRUE(BridgeDiscoveryNupnpTask::parse_nupnp_response(&failure, &response).empty());
    EXPECT_TRUE(BridgeDiscoveryNupnpTask::parse_nupnp_response(nullptr, &response).empty());
    EXPECT_EQ(log.count("BridgeDiscoveryNupnpTask: http request failed"), 2);
}

TEST(NupnpUrl, OnlyTheOlderPortalOriginsTakeThePath) {
    const std::string saved = Sdk::get_bridge_discovery_url();
    const std::vector<std::pair<std::string, std::string>> cases = {
        {saved, saved},
        {"https://www.dravlen.example", "https://www.dravlen.example/api/nupnp"},
        {"https://portal.dravlen.example", "https://portal.dravlen.example/api/nupnp"},
        {"https://my.dravlen.example", "https://my.dravlen.example/api/nupnp"},
        {"https://www.dravlen.example/", "https://www.dravlen.example/"},
        {"https://WWW.dravlen.example", "https://WWW.dravlen.example"},
        {" https://www.dravlen.example", " https://www.dravlen.example"},
        {"https://www.dravlen.example/api/nupnp", "https://www.dravlen.example/api/nupnp"},
        {"", ""},
    };
    for (const auto& [setting, expected] : cases) {
        Sdk::set_bridge_discovery_url(setting.c_str());
        EXPECT_EQ(BridgeDiscoveryNupnp::get_nupnp_url(), expected) << setting;
    }
    Sdk::set_bridge_discovery_url(saved.c_str());
    EXPECT_EQ(BridgeDiscoveryNupnp().get_class_type(), BridgeDiscoveryClassType::NUPNP);
}

}  // namespace
}  // namespace qirsdk
