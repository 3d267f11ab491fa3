#include "qirsdk/core/BridgeDiscoveryConstants.h"
#include "qirsdk/core/BridgeDiscoveryMethodUtil.h"
#include "qirsdk/core/CandidateAddress.h"
#include "qirsdk/core/Sdk.h"
#include "support/network/NetworkDelegate.h"

#include <gtest/gtest.h>

#include <string>

namespace qirsdk {
namespace {

using Util = BridgeDiscoveryMethodUtil;

TEST(BridgeIdFromMac, TwelveDigitsBecomeBridgeIdOtherTextsOnlyLoseColons) {
    EXPECT_EQ(Util::bridge_id_from_mac("12:34:56:ab:cd:ef"), "123456FFFEABCDEF");
    EXPECT_EQ(Util::bridge_id_from_mac("ab:cd:ef:12:34"), "abcdef1234");
    EXPECT_EQ(Util::bridge_id_from_mac(""), "");
}

TEST(SubnetIps, EveryDottedTextGivesItsHostsOneTo254) {
    const auto ips = Util::get_subnet_ips({"192.168.1.23"});
    ASSERT_EQ(ips.size(), 254u);
    EXPECT_EQ(ips.front(), "192.168.1.1");
    EXPECT_EQ(ips[22], "192.168.1.23");
    EXPECT_EQ(ips.back(), "192.168.1.254");

    const auto mixed = Util::get_subnet_ips({"fe80", "10.0.0.5"});
    ASSERT_EQ(mixed.size(), 254u);
    EXPECT_EQ(mixed.front(), "10.0.0.1");
    EXPECT_TRUE(Util::get_subnet_ips({}).empty());
}

struct ParseCase {
    const char* label;
    std::string candidate_id;
    std::string body;
    bool reachable;
    bool is_bridge;
    std::string unique_id;
    std::string api_version;
    std::string name;
    bool factory_new;
};

TEST(ParseBridgeConfig, ReplyTable) {
    const ParseCase cases[] = {
        {"bridgeid wins over mac", "",
         R"({"bridgeid":"a1b2c3fffe0d0e0f","mac":"12:34:56:ab:cd:ef","apiversion":"1.60.0","name":"Hall"})", true,
         true, "A1B2C3FFFE0D0E0F", "1.60.0", "Hall", false},
        {"mac only", "", R"({"mac":"12:34:56:ab:cd:ef","factorynew":true})", true, true, "123456FFFEABCDEF", "",
         "", true},
        {"no id keeps the candidate's", "UPNPID", R"({"apiversion":"1.50.0","name":"n"})", true, true, "UPNPID",
         "1.50.0", "n", false},
        {"no id anywhere", "", R"({"apiversion":"1.50.0","name":"n","factorynew":true})", true, false, "", "", "n",
         true},
        {"empty bridgeid ignores mac", "", R"({"bridgeid":"","mac":"12:34:56:ab:cd:ef","apiversion":"9"})", true,
         false, "", "", "", false},
        {"html page", "", "<html><body>404</body></html>", true, false, "", "", "", false},
        {"array root", "", "[1]", true, false, "", "", "", false},
        {"empty body", "OLD", "", true, false, "OLD", "", "", false},
    };
    for (const auto& c : cases) {
        auto candidate = std::make_shared<BridgeDiscoveryResult>(c.candidate_id, "192.168.1.20:8080", "", "", "x",
                                                                 "y", false);
        const auto result = Util::parse_bridge_config_result(candidate, c.body);
        EXPECT_EQ(result.ip, "192.168.1.20:8080") << c.label;
        EXPECT_EQ(result.reachable, c.reachable) << c.label;
        EXPECT_EQ(result.is_bridge, c.is_bridge) << c.label;
        EXPECT_EQ(result.unique_id, c.unique_id) << c.label;
        EXPECT_EQ(result.api_version, c.api_version) << c.label;
        EXPECT_EQ(result.name, c.name) << c.label;
        EXPECT_EQ(result.factory_new, c.factory_new) << c.label;
    }
}

TEST(CandidateAddress, OnlyIpv4LiteralsOfAHostWithOptionalPortPass) {
    for (const char* good : {"192.168.1.20", "127.0.0.1:443", "10.0.0.5:65535", "0.0.0.1:1", "255.255.255.254"}) {
        EXPECT_TRUE(is_ipv4_candidate_address(good)) << good;
    }
    for (const char* bad : {"", "evil.example", "evil.example/x?:80", "192.168.1.20/x", "192.168.1.20:0",
                            "192.168.1.20:65536", "192.168.1.20:", "192.168.1.20:80/api", "1.2.3", "1.2.3.4.5",
                            "::1", "[::1]:443", "192.168.1.20:8a", " 192.168.1.20", "192.168.1.20@h:80", "0.0.0.0",
                            "0.0.0.0:1", "255.255.255.255", "255.255.255.255:443", "224.0.0.1",
                            "239.255.255.250:1900", "224.0.0.251:443"}) {
        EXPECT_FALSE(is_ipv4_candidate_address(bad)) << bad;
    }
}

TEST(DiscoveryConstants, SearchRequestAndReplyPatterns) {
    EXPECT_EQ(UPNP_SEARCH_MESSAGE,
              "M-SEARCH * HTTP/1.1\r\nHOST:239.255.255.250:1900\r\nST:ssdp:all\r\nMan:\"ssdp:discover\"\r\nMX:3\r\n\r\n");
    EXPECT_EQ(UPNP_SEARCH_MESSAGE.size(), 90u);

    const std::string reply =
        "HTTP/1.1 200 OK\r\nLOCATION: http://192.168.1.20:80/description.xml\r\nSERVER: Linux/3.14.0 UPnP/1.0 "
        "Vantrel/1.60.0\r\nST: upnp:rootdevice\r\nUSN: uuid:4f1c2d3e-5a6b-11e1-8c7d-021234abcdef::upnp:rootdevice\r\n"
        "qir-bridgeid: 021234FFFEABCDEF\r\n";
    std::smatch match;
    ASSERT_TRUE(std::regex_search(reply, match, UPNP_RESPONSE_REGEX));
    EXPECT_EQ(match[1], "192.168.1.20");
    EXPECT_EQ(match[2], "1.60.0");
    EXPECT_EQ(match[3], "021234abcdef");
    EXPECT_EQ(match[5], "021234FFFEABCDEF");

    const std::string short_reply =
        "LOCATION: http://192.168.1.21:80/d.xml\r\nSERVER: x Vantrel/1.61.0\r\nqir-bridgeid: 021234FFFE000001\r\n";
    ASSERT_TRUE(std::regex_search(short_reply, match, UPNP_RESPONSE_BRIDGEID_REGEX));
    EXPECT_EQ(match[1], "192.168.1.21");
    EXPECT_EQ(match[3], "021234FFFE000001");
    EXPECT_EQ(NUPNP_API_PATH, "/api/nupnp");
    EXPECT_EQ(BRIDGE_CONFIG_PATH, "/api/nouser/config");
}

TEST(SdkSettings, NullArgumentsAreRefusedAndKeepThePreviousValues) {
    const std::string url = Sdk::get_bridge_discovery_url();
    EXPECT_EQ(Sdk::set_bridge_discovery_url(nullptr), -101);
    EXPECT_EQ(Sdk::get_bridge_discovery_url(), url);

    ASSERT_EQ(Sdk::set_proxy("127.0.0.1", 3128), 0);
    EXPECT_EQ(Sdk::set_proxy(nullptr, 1), -101);
    EXPECT_TRUE(Sdk::is_proxy_set());
    EXPECT_EQ(Sdk::get_proxy_address(), "127.0.0.1");
    EXPECT_EQ(Sdk::get_proxy_port(), 3128);

    Sdk::clear_proxy();
    EXPECT_FALSE(Sdk::is_proxy_set());
    EXPECT_EQ(Sdk::get_proxy_port(), 0);
    EXPECT_EQ(Sdk::get_proxy_address(), "");
}

class ScriptedInterfaces : public support::NetworkDelegate {
public:
    explicit ScriptedInterfaces(std::vector<support::NetworkInterface> list) : list(std::move(list)) {}
    std::vector<support::NetworkInterface> get_network_interfaces() override { return list; }
    bool is_wifi_connected() override { return false; }

private:
    std::vector<support::NetworkInterface> list;
};

support::NetworkInterface record(const std::string& name, const std::string& ip, int type, bool connected,
                                 bool loopback = false, bool up = true, int inet = support::IPV4) {
    return support::NetworkInterface(ip, inet, name, up, loopback, type, connected);
}

TEST(NetworkInterfaceChoice, PrefersPrivateAddressThenConnectedWifi) {
    const struct {
        const char* label;
        std::vector<support::NetworkInterface> list;
        std::string expected;  // name; empty: none
    } cases[] = {
        {"private wired beats public wifi",
         {record("en1", "8.8.4.4", support::WIFI, true), record("en0", "192.168.1.5", support::WIRED, true)}, "en0"},
        {"both private: connected wifi first",
         {record("en0", "192.168.1.5", support::WIRED, true), record("en1", "10.0.0.7", support::WIFI, true)}, "en1"},
        {"link-local only when nothing private",
         {record("eth0", "169.254.3.4", support::WIRED, true), record("eth1", "172.16.0.9", support::WIRED, true)},
         "eth1"},
        {"public fallback", {record("eth0", "8.8.8.8", support::WIRED, true)}, "eth0"},
        {"loopback, down, ipv6 and virtual interfaces never qualify",
         {record("lo", "127.0.0.1", support::UNKNOWN, true, true), record("eth0", "192.168.1.5", support::WIRED, true,
                                                                          false, false),
          record("eth1", "192.168.1.6", support::WIRED, true, false, true, support::IPV6),
          record("docker0", "172.17.0.1", support::UNKNOWN, true)},
         ""},
    };
    for (const auto& c : cases) {
        auto previous = support::set_network_delegate(std::make_shared<ScriptedInterfaces>(c.list));
        const auto chosen = Util::get_network_interface();
        support::set_network_delegate(previous);
        if (c.expected.empty()) {
            EXPECT_EQ(chosen, nullptr) << c.label;
        } else {
            ASSERT_NE(chosen, nullptr) << c.label;
            EXPECT_EQ(chosen->get_name(), c.expected) << c.label;
        }
    }
}

}  // namespace
}  // namespace qirsdk
