#include "support/network/NetworkInterface.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <vector>

#include "support/network/NetworkDelegate.h"
#include "support/network/NetworkInterfaces.h"

namespace support {
namespace {

TEST(NetworkInterface, DefaultRecordIsEmpty) {
    const NetworkInterface record;
    EXPECT_EQ(record.get_name(), "");
    EXPECT_EQ(record.get_ip(), "");
    EXPECT_EQ(record.get_inet_type(), 0);
    EXPECT_EQ(record.get_type(), 0);
    EXPECT_FALSE(record.is_up());
    EXPECT_FALSE(record.is_loopback());
    EXPECT_FALSE(record.is_connected());
    EXPECT_FALSE(record.is_private());
}

struct ParseCase {
    const char* text;
    std::uint32_t number;
};

void PrintTo(const ParseCase& test, std::ostream* out) {
    *out << '"' << test.text << '"';
}

class ParseIpv4 : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ParseIpv4, GivesTheNumberOfExactlyADottedQuad) {
    EXPECT_EQ(NetworkInterface::parse_ipv4(GetParam().text), GetParam().number) << GetParam().text;
}

INSTANTIATE_TEST_SUITE_P(
    Texts, ParseIpv4,
    ::testing::Values(ParseCase{"192.168.1.20", 0xC0A80114u}, ParseCase{"0.0.0.0", 0},
                      ParseCase{"255.255.255.255", 0xFFFFFFFFu}, ParseCase{"10.0.0.1", 0x0A000001u},
                      ParseCase{"1.2.3", 0}, ParseCase{"fe80::1", 0}, ParseCase{"", 0},
                      // Groups out of range and trailing or leading text are not addresses.
                      ParseCase{"256.1.1.1", 0}, ParseCase{"10.0.0.1 and more", 0},
                      ParseCase{"10.0.0.1.5", 0}, ParseCase{" 10.0.0.1", 0},
                      ParseCase{"-1.0.0.1", 0}));

struct PrivateCase {
    const char* ip;
    bool is_private;
};

void PrintTo(const PrivateCase& test, std::ostream* out) {
    *out << '"' << test.ip << '"';
}

class IsPrivate : public ::testing::TestWithParam<PrivateCase> {};

TEST_P(IsPrivate, TellsThePrivateRanges) {
    const NetworkInterface record(GetParam().ip, IPV4);
    EXPECT_EQ(record.is_private(), GetParam().is_private) << GetParam().ip;
}

INSTANTIATE_TEST_SUITE_P(
    Addresses, IsPrivate,
    ::testing::Values(PrivateCase{"10.1.2.3", true}, PrivateCase{"127.0.0.1", true},
                      PrivateCase{"172.16.0.1", true}, PrivateCase{"172.31.255.255", true},
                      PrivateCase{"192.168.0.1", true}, PrivateCase{"172.15.0.1", false},
                      PrivateCase{"172.32.0.1", false}, PrivateCase{"192.169.0.1", false},
                      PrivateCase{"169.254.1.1", false}, PrivateCase{"11.0.0.1", false},
                      PrivateCase{"10.999.1.1", false}, PrivateCase{"1.2.3", false},
                      PrivateCase{" 10.0.0.1", false}));

TEST(NetworkInterface, IPv6RecordIsNeverPrivate) {
    EXPECT_FALSE(NetworkInterface("fd00::2", IPV6).is_private());
    EXPECT_FALSE(NetworkInterface("10.0.0.1", IPV6).is_private());
}

NetworkInterface subnet_record(const char* ip, const char* netmask, int inet_type = IPV4) {
    NetworkInterface record;
    record.set_ip(ip);
    record.set_netmask(netmask);
    record.set_inet_type(inet_type);
    return record;
}

TEST(NetworkInterface, SubnetIncludesNetworkAndBroadcastAddresses) {
    const NetworkInterface record = subnet_record("192.168.1.20", "255.255.255.0");
    EXPECT_TRUE(record.is_in_subnet(NetworkInterface::parse_ipv4("192.168.1.0")));
    EXPECT_TRUE(record.is_in_subnet(NetworkInterface::parse_ipv4("192.168.1.255")));
    EXPECT_TRUE(record.is_in_subnet(NetworkInterface::parse_ipv4("192.168.1.20")));
    EXPECT_FALSE(record.is_in_subnet(NetworkInterface::parse_ipv4("192.168.2.1")));
    EXPECT_FALSE(record.is_in_subnet(NetworkInterface::parse_ipv4("192.168.0.255")));
    EXPECT_FALSE(record.is_in_subnet(0));
}

TEST(NetworkInterface, SubnetTestRefusesRecordsWithoutAnIPv4Subnet) {
    const std::uint32_t address = NetworkInterface::parse_ipv4("10.0.0.7");
    EXPECT_FALSE(subnet_record("10.0.0.1", "", IPV4).is_in_subnet(address));
    EXPECT_FALSE(subnet_record("10.0.0.1", "0.0.0.0", IPV4).is_in_subnet(address));
    EXPECT_FALSE(subnet_record("10.0.0.1", "255.0.0.0", IPV6).is_in_subnet(address));
    EXPECT_TRUE(subnet_record("10.0.0.1", "255.0.0.0", IPV4).is_in_subnet(address));
}

TEST(NetworkInterface, LongTextKeepsThePreviousIpNumber) {
    NetworkInterface record = subnet_record("192.168.1.20", "255.255.255.0");
    record.set_ip("fe80::1c2b:3a4d:5e6f:7081");
    EXPECT_EQ(record.get_ip(), "fe80::1c2b:3a4d:5e6f:7081");
    EXPECT_TRUE(record.is_in_subnet(NetworkInterface::parse_ipv4("192.168.1.1")));

    record.set_ip("10.0.0.1");  // a short text replaces the number
    EXPECT_FALSE(record.is_in_subnet(NetworkInterface::parse_ipv4("192.168.1.1")));
}

TEST(NetworkInterface, FullConstructorSetsEveryField) {
    const NetworkInterface record("192.168.1.20", IPV4, "wlan0", true, false, WIFI, true);
    EXPECT_EQ(record.get_name(), "wlan0");
    EXPECT_EQ(record.get_ip(), "192.168.1.20");
    EXPECT_EQ(record.get_inet_type(), IPV4);
    EXPECT_TRUE(record.is_up());
    EXPECT_FALSE(record.is_loopback());
    EXPECT_EQ(record.get_type(), WIFI);
    EXPECT_TRUE(record.is_connected());
    EXPECT_TRUE(record.is_private());
    EXPECT_FALSE(record.is_in_subnet(NetworkInterface::parse_ipv4("192.168.1.1")));  // no netmask
}

NetworkInterface named(const char* name, int type, bool connected) {
    return NetworkInterface("10.0.0.1", IPV4, name, true, false, type, connected);
}

std::vector<std::string> names_of(const std::vector<NetworkInterface>& records) {
    std::vector<std::string> names;
    for (const NetworkInterface& record : records) {
        names.push_back(record.get_name());
    }
    return names;
}

struct SortCase {
    std::vector<NetworkInterface> input;
    std::vector<std::string> expected;
};

TEST(SortConnectedWifiFirst, PutsUsableWifiInFrontByExchanges) {
    const std::vector<SortCase> cases = {
        {{named("A", WIRED, true), named("B", WIFI, true), named("C", WIFI, true),
          named("D", WIRED, true)},
         {"C", "B", "A", "D"}},
        {{named("B", WIFI, true), named("A", WIRED, true), named("C", WIFI, true)}, {"B", "C", "A"}},
        // Wi-Fi that is not connected is not moved; lists without usable Wi-Fi keep their order.
        {{named("A", WIRED, true), named("W", WIFI, false), named("C", CELLULAR, true)},
         {"A", "W", "C"}},
        {{named("A", WIRED, true), named("W", WIFI, false), named("V", WIFI, true)},
         {"V", "W", "A"}},
        {{}, {}},
    };
    for (const SortCase& test : cases) {
        EXPECT_EQ(names_of(sort_connected_wifi_first(test.input)), test.expected);
    }
}

class FixedDelegate : public NetworkDelegate {
public:
    std::vector<NetworkInterface> get_network_interfaces() override {
        return {named("fake0", WIFI, true)};
    }
    bool is_wifi_connected() override { return true; }
};

TEST(NetworkDelegate, ReplacementServesTheListAndHandsBackThePrevious) {
    auto fake = std::make_shared<FixedDelegate>();
    const std::shared_ptr<NetworkDelegate> previous = set_network_delegate(fake);
    ASSERT_TRUE(previous);
    EXPECT_EQ(names_of(get_network_interfaces()), std::vector<std::string>{"fake0"});
    EXPECT_TRUE(is_wifi_connected());

    EXPECT_EQ(set_network_delegate(previous), fake);
    EXPECT_NE(names_of(get_network_interfaces()), std::vector<std::string>{"fake0"});

    // An empty delegate puts the system's list back.
    set_network_delegate(fake);
    set_network_delegate(nullptr);
    EXPECT_NE(names_of(get_network_interfaces()), std::vector<std::string>{"fake0"});
}

bool is_fixed_wifi_record(const std::vector<NetworkInterface>& records) {
    if (records.size() != 1) {
        return false;
    }
    const NetworkInterface& record = records.front();
    return record.get_name() == "wlan7" && record.get_ip() == "192.168.7.3" &&
           record.get_inet_type() == IPV4 && record.get_type() == WIFI && record.is_up() &&
           !record.is_loopback() && record.is_connected() &&
           !record.is_in_subnet(NetworkInterface::parse_ipv4("192.168.7.1"));  // no netmask
}

// The override lasts for the rest of the process, so it runs in a child process. The child is a
// fresh run of this test alone: a plain fork would copy a process whose other threads (left by
// earlier tests) are gone in the child, and its exit would then tear down their objects.
TEST(FixedNetworkInterface, ReplacesTheSystemList) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            set_fixed_network_interface("192.168.7.3", "wlan7", IPV4);
            const bool listed = is_fixed_wifi_record(enumerate_network_interfaces());
            const bool through_delegate = is_fixed_wifi_record(get_network_interfaces());
            _exit(listed && through_delegate && has_connected_wifi() ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace support
