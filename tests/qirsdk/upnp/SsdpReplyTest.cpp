#include "qirsdk/core/BridgeDiscoveryConstants.h"
#include "qirsdk/upnp/BridgeDiscoveryUpnpTask.h"

#include <gtest/gtest.h>

namespace qirsdk {
namespace {

std::string reply(const std::string& location, const std::string& tail = "") {
    return "HTTP/1.1 200 OK\r\nCACHE-CONTROL: max-age=100\r\nLOCATION: " + location +
           "\r\nSERVER: Linux/3.14.0 UPnP/1.0 Vantrel/1.23.0\r\nST: upnp:rootdevice\r\n"
           "USN: uuid:2f402f80-da50-11e1-9b23-a1b2c3d4e5f6::upnp:rootdevice" +
           tail;
}

TEST(SsdpSearchRequest, IsTheNinetyByteSearchForAllDevices) {
    EXPECT_EQ(UPNP_SEARCH_MESSAGE.size(), 90u);
    EXPECT_EQ(UPNP_SEARCH_MESSAGE,
              "M-SEARCH * HTTP/1.1\r\nHOST:239.255.255.250:1900\r\nST:ssdp:all\r\nMan:\"ssdp:discover\"\r\nMX:3\r\n\r\n");
}

struct ParseCase {
    const char* label;
    std::string text;
    std::vector<std::pair<std::string, std::string>> expected;  // id, ip
};

void PrintTo(const ParseCase& parse_case, std::ostream* out) {
    *out << parse_case.label;
}

class SsdpReplyParsing : public ::testing::TestWithParam<ParseCase> {};

TEST_P(SsdpReplyParsing, FindsTheBridgesTheRepliesName) {
    const auto parsed = BridgeDiscoveryUpnpTask::parse_responses(GetParam().text);
    ASSERT_EQ(parsed.results.size(), GetParam().expected.size());
    for (std::size_t i = 0; i < parsed.results.size(); ++i) {
        EXPECT_EQ(parsed.results[i]->get_unique_id(), GetParam().expected[i].first);
        EXPECT_EQ(parsed.results[i]->get_ip(), GetParam().expected[i].second);
        EXPECT_STREQ(parsed.results[i]->get_api_version(), "1.23.0");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Replies, SsdpReplyParsing,
    ::testing::Values(
        ParseCase{"IdFromTheMacInTheUsn", reply("http://10.0.0.5:80/description.xml") + "\r\n\r\n",
                  {{"A1B2C3FFFED4E5F6", "10.0.0.5"}}},
        ParseCase{"IdLineAfterTheUsnIsUpperCased",
                  reply("http://10.0.0.5:80/description.xml", "\r\nqir-bridgeid: a1b2c3fffed4e5f6\r\n\r\n"),
                  {{"A1B2C3FFFED4E5F6", "10.0.0.5"}}},
        ParseCase{"IdLineRightAfterServerIsKeptAsWritten",
                  "LOCATION: http://10.0.0.5:80/d.xml\r\nSERVER: x Vantrel/1.23.0\r\nqir-bridgeid: a1b2c3fffed4e5f6\r\n",
                  {{"a1b2c3fffed4e5f6", "10.0.0.5"}}},
        ParseCase{"LocationWithoutAPortIsSkipped", reply("http://10.0.0.5/description.xml") + "\r\n", {}},
        ParseCase{"OtherDevicesAreSkipped",
                  "LOCATION: http://10.0.0.8:80/d.xml\r\nSERVER: Linux UPnP/1.0 Other/2\r\nST: x\r\nUSN: uuid:1-a1b2c3d4e5f6::upnp:rootdevice\r\n",
                  {}},
        ParseCase{"TwoRepliesInTextOrder",
                  reply("http://10.0.0.5:80/a.xml") + "\r\n" + reply("http://10.0.0.6:80/b.xml") + "\r\n",
                  {{"A1B2C3FFFED4E5F6", "10.0.0.5"}, {"A1B2C3FFFED4E5F6", "10.0.0.6"}}},
        ParseCase{"EmptyText", "", {}}));

TEST(SsdpReplyParsing, UnmatchedTextComesBackAsTheRest) {
    const std::string noise = "NOTIFY * HTTP/1.1\r\nSERVER: something else\r\n";
    const auto parsed = BridgeDiscoveryUpnpTask::parse_responses(noise);
    EXPECT_TRUE(parsed.results.empty());
    EXPECT_EQ(parsed.rest, noise);
}

struct SenderCase {
    const char* label;
    std::string location;
    std::string sender;
    bool accepted;
};

void PrintTo(const SenderCase& sender_case, std::ostream* out) {
    *out << sender_case.label;
}

class SsdpReplySender : public ::testing::TestWithParam<SenderCase> {};

// A reply may name only its own sender as the bridge: anything else could steer the
// verification request elsewhere.
TEST_P(SsdpReplySender, LocationMustBeTheSendersIpv4Address) {
    const auto candidates =
        BridgeDiscoveryUpnpTask::candidates_from_reply(reply(GetParam().location) + "\r\n", GetParam().sender);
    EXPECT_EQ(candidates.size(), GetParam().accepted ? 1u : 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Locations, SsdpReplySender,
    ::testing::Values(SenderCase{"Sender", "http://10.0.0.5:80/description.xml", "10.0.0.5", true},
                      SenderCase{"AnotherAddress", "http://10.0.0.6:80/description.xml", "10.0.0.5", false},
                      SenderCase{"HostName", "http://evil.example:80/description.xml", "10.0.0.5", false},
                      SenderCase{"PathInHost", "http://10.0.0.5/x?:80/description.xml", "10.0.0.5", false},
                      SenderCase{"UserInfo", "http://a@10.0.0.5:80/description.xml", "10.0.0.5", false},
                      SenderCase{"PortInHost", "http://10.0.0.5:443:80/description.xml", "10.0.0.5", false}));

}  // namespace
}  // namespace qirsdk
