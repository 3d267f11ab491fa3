#include "qirsdk/core/BridgeDiscoveryConstants.h"
#include "qirsdk/core/BridgeDiscoveryMethodUtil.h"
#include "qirsdk/upnp/BridgeDiscoveryUpnpTask.h"
#include "support/helpers/StringHelpers.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <tuple>
#include <vector>

namespace qirsdk {
namespace {

std::string reply(const std::string& location, const std::string& tail = "") {
    return "HTTP/1.1 200 OK\r\nCACHE-CONTROL: max-age=100\r\nLOCATION: " + location +
           "\r\nSERVER: Linux/3.14.0 UPnP/1.0 Vantrel/1.23.0\r\nST: upnp:rootdevice\r\n"
           "USN: uuid:4f1c2d3e-5a6b-11e1-8c7d-a1b2c3d4e5f6::upnp:rootdevice" +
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

// A result keeps its texts as C strings: they end at the first NUL.
std::string as_kept(const std::string& text) {
    return text.c_str();
}

// The two reply patterns, run as they are, are the reference for the parser on texts short
// enough for their backtracking.
std::vector<std::tuple<std::string, std::string, std::string>> pattern_matches(std::string text, std::string& rest) {
    std::vector<std::tuple<std::string, std::string, std::string>> found;
    std::smatch match;
    while (std::regex_search(text, match, UPNP_RESPONSE_REGEX)) {
        found.emplace_back(as_kept(match[5].matched ? support::to_upper(match[5].str())
                                                    : BridgeDiscoveryMethodUtil::bridge_id_from_mac(match[3].str())),
                           as_kept(match[1].str()), as_kept(match[2].str()));
        text = match.suffix().str();
    }
    while (std::regex_search(text, match, UPNP_RESPONSE_BRIDGEID_REGEX)) {
        found.emplace_back(as_kept(match[3].str()), as_kept(match[1].str()), as_kept(match[2].str()));
        text = match.suffix().str();
    }
    rest = text;
    return found;
}

TEST(SsdpReplyParsing, FindsWhatTheReplyPatternsFind) {
    const std::string usn = "USN: uuid:4f1c2d3e-5a6b-11e1-8c7d-a1b2c3d4e5f6::upnp:rootdevice";
    const std::vector<std::string> texts = {
        reply("http://10.0.0.5:80/description.xml") + "\r\n",
        // The host runs to the last colon with something after it; the version follows the last token.
        "LOCATION: http://10.0.0.5:80:90/x\r\nSERVER: a Vantrel/1 Vantrel/2.0\r\nST: s\r\n" + usn + "\r\n",
        "LOCATION: http://10.0.0.5:\r\nSERVER: a Vantrel/1\r\nST: s\r\n" + usn + "\r\n",
        "LOCATION: http://:80\r\nSERVER: a Vantrel/1\r\nST: s\r\n" + usn + "\r\n",
        "LOCATION: http://h:1\r\nSERVER:Vantrel/1\r\nST: s\r\n" + usn + "\r\n",
        "LOCATION: http://h:1\r\nSERVER: Vantrel/\r\nST: s\r\n" + usn + "\r\n",
        // The last MAC and ending on the USN line count; the id line may follow after blanks.
        "LOCATION: http://h:1\r\nSERVER: x Vantrel/1\r\nST: s\r\nUSN: uuid:a-aaaaaaaaaaaa::upnp:rootdevice-"
        "bbbbbbbbbbbb::upnp:rootdevice tail\r\n",
        reply("http://h:1/", "\r\nqir-bridgeid:\r\n \t abc-def\r\n"),
        reply("http://h:1/", "\r\nqir-bridgeid:"),
        "LOCATION: http://h:1\r\nSERVER: x Vantrel/1\r\nST: s\r\nUSN: uuid:-aaaaaaaaaaaa::upnp:rootdevice\r\n",
        "LOCATION: http://h:1\r\nSERVER: x Vantrel/1\r\nST:\r\n" + usn + "\r\n",
        // Bridge-id replies: the id starts with a letter or digit, has more after it, ends the line.
        "LOCATION: http://h:1\r\nSERVER: x Vantrel/1\r\nqir-bridgeid: \r\n\r\nab\r\n",
        "LOCATION: http://h:1\r\nSERVER: x Vantrel/1\r\nqir-bridgeid: a\r\n",
        "LOCATION: http://h:1\r\nSERVER: x Vantrel/1\r\nqir-bridgeid: -ab\r\n",
        "LOCATION: http://h:1\r\nSERVER: x Vantrel/1\r\nqir-bridgeid: ab\n",
        // Lone line feeds and carriage returns end lines but do not separate them.
        "LOCATION: http://h:1\nSERVER: x Vantrel/1\r\nqir-bridgeid: ab\r\n",
        "LOCATION: http://h:1\r\nSERVER: x Vantrel/1\r\r\nqir-bridgeid: ab\r\n",
        // A start inside another line, and a second start on the same line.
        "xxLOCATION: http://LOCATION: http://h:1\r\nSERVER: x Vantrel/1\r\nqir-bridgeid: ab\r\n",
        // A bridge-id reply before a rootdevice reply is dropped with the text before that match.
        "LOCATION: http://h:1\r\nSERVER: x Vantrel/1\r\nqir-bridgeid: ab\r\n" + reply("http://h:2/") + "\r\n",
        std::string("LOCATION: http://h\0:1\r\nSERVER: \x80 Vantrel/\xff\r\nqir-bridgeid: ab\0\r\n", 63),
    };
    for (const auto& text : texts) {
        std::string expected_rest;
        const auto expected = pattern_matches(text, expected_rest);
        const auto parsed = BridgeDiscoveryUpnpTask::parse_responses(text);
        std::vector<std::tuple<std::string, std::string, std::string>> found;
        for (const auto& result : parsed.results) {
            found.emplace_back(result->get_unique_id(), result->get_ip(), result->get_api_version());
        }
        EXPECT_EQ(found, expected) << text;
        EXPECT_EQ(parsed.rest, expected_rest) << text;
    }
}

// A line of any length costs time in proportion to it and no deep recursion (the patterns'
// own matching overflows the stack on a line of some tens of kilobytes).
TEST(SsdpReplyParsing, LongLinesAreParsedWithoutDeepRecursion) {
    const std::string long_host(30000, 'a');
    const auto parsed =
        BridgeDiscoveryUpnpTask::parse_responses(reply("http://" + long_host + ":80/description.xml") + "\r\n");
    ASSERT_EQ(parsed.results.size(), 1u);
    EXPECT_EQ(parsed.results.front()->get_ip(), long_host);

    const std::string noise = "LOCATION: http://" + std::string(1 << 20, ':') + "\r\nSERVER: x\r\n";
    const auto unmatched = BridgeDiscoveryUpnpTask::parse_responses(noise);
    EXPECT_TRUE(unmatched.results.empty());
    EXPECT_EQ(unmatched.rest, noise);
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
