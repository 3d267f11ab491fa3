#include "qirsdk/core/Sdk.h"
#include "qirsdk/nupnp/BridgeDiscoveryNupnp.h"
#include "qirsdk/nupnp/BridgeDiscoveryNupnpTask.h"

#include "common/log/LogSinkCapture.h"
#include "support/http/HttpResponse.h"

#include <gtest/gtest.h>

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
        ReplyCase{"DuplicatesStay", 200, R"([{"internalipaddress":"10.0.0.2"},{"internalipaddress":"10.0.0.2"}])",
                  {"10.0.0.2", "10.0.0.2"}, ""},
        ReplyCase{"ServerErrorWithAValidBody", 500, R"([{"internalipaddress":"10.0.0.2"}])", {"10.0.0.2"}, ""},
        ReplyCase{"PlainTextNotFound", 404, "not found", {}, "BridgeDiscoveryNupnpTask: invalid json, got http status 404"},
        ReplyCase{"EmptyBody", 200, "", {}, "invalid json, got http status 200"},
        ReplyCase{"TrailingData", 200, "[] []", {}, "invalid json"},
        ReplyCase{"HostNameNeverAsked", 200, R"([{"internalipaddress":"evil.example"}])", {},
                  "internalipaddress is not an IPv4 address"},
        ReplyCase{"PathNeverAsked", 200, R"([{"internalipaddress":"10.0.0.2/x?y"}])", {}, "not an IPv4 address"},
        ReplyCase{"PortNeverAsked", 200, R"([{"internalipaddress":"10.0.0.2:8080"}])", {}, "not an IPv4 address"},
        ReplyCase{"NumberNeverAsked", 200, R"([{"internalipaddress":42}])", {}, "not an IPv4 address"}));

TEST(NupnpReply, OversizeBodyIsNotParsed) {
    corvane::test::LogSinkCapture log;
    std::string body = "[" + std::string(BridgeDiscoveryNupnpTask::max_body_size, ' ') + "]";
    const support::HttpRequestError success("", support::HttpRequestError::SUCCESS);
    const support::HttpResponse response(200, body.c_str(), body.size());
    EXPECT_TRUE(BridgeDiscoveryNupnpTask::parse_nupnp_response(&success, &response).empty());
    EXPECT_TRUE(log.contains("invalid json, got http status 200"));
}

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
