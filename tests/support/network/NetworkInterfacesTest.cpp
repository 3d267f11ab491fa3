#include "support/network/NetworkInterfaces.h"

#include <gtest/gtest.h>
#include <ifaddrs.h>
#include <sched.h>

#include <cstdlib>
#include <optional>
#include <sstream>
#include <thread>

#include "NetworkTestSupport.h"

namespace support {
namespace {

using testing::LogCapture;

size_t system_entry_count() {
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) {
        return 0;
    }
    size_t count = 0;
    for (ifaddrs* entry = list; entry != nullptr; entry = entry->ifa_next) {
        ++count;
    }
    freeifaddrs(list);
    return count;
}

TEST(EnumerateNetworkInterfaces, ListsEveryEntryAndNeverCountsLoopbackAsConnected) {
    LogCapture captured;
    const std::vector<NetworkInterface> records = enumerate_network_interfaces();
    EXPECT_EQ(records.size(), system_entry_count());
    EXPECT_TRUE(captured.contains("Network: get all network interfaces"));

    bool loopback_ipv4 = false;
    for (const NetworkInterface& record : records) {
        if (record.get_name() == "lo") {
            EXPECT_TRUE(record.is_loopback());
            EXPECT_FALSE(record.is_connected());
            EXPECT_EQ(record.get_type(), UNKNOWN);
        }
        if (record.get_inet_type() == IPV4) {
            EXPECT_NE(NetworkInterface::parse_ipv4(record.get_ip()), 0u) << record.get_ip();
        } else if (record.get_ip().empty()) {
            EXPECT_FALSE(record.is_connected()) << "link-level entry of " << record.get_name();
        }
        if (record.get_name() == "lo" && record.get_ip() == "127.0.0.1") {
            loopback_ipv4 = true;
            EXPECT_TRUE(record.is_private());
            EXPECT_TRUE(record.is_in_subnet(NetworkInterface::parse_ipv4("127.1.2.3")));
        }
    }
    EXPECT_TRUE(loopback_ipv4);
}

struct ProbeCase {
    const char* what;
    NetworkInterface record;
    bool connected;
};

TEST(ProbeConnected, NeedsAnUpRealInterfaceWithABindableAddress) {
    const std::vector<ProbeCase> cases = {
        {"bindable address on an eth name", {"127.0.0.1", IPV4, "eth9", true, false, UNKNOWN, false}, true},
        {"interface down", {"127.0.0.1", IPV4, "eth9", false, false, UNKNOWN, false}, false},
        {"no address", {"", IPV4, "eth9", true, false, UNKNOWN, false}, false},
        {"any address", {"0.0.0.0", IPV4, "eth9", true, false, UNKNOWN, false}, false},
        {"loopback name", {"127.0.0.1", IPV4, "lo", true, true, UNKNOWN, false}, false},
        {"virtual name", {"127.0.0.1", IPV4, "docker0", true, false, WIRED, false}, false},
        {"wired kind, other name", {"127.0.0.1", IPV4, "usb0", true, false, WIRED, false}, true},
        {"address of no local interface", {"192.0.2.123", IPV4, "eth9", true, false, UNKNOWN, false}, false},
        {"not an address", {"10.0.0", IPV4, "eth9", true, false, UNKNOWN, false}, false},
        {"IPv6 without interface index", {"::1", IPV6, "eth-none9", true, false, UNKNOWN, false}, false},
    };
    for (const ProbeCase& test : cases) {
        EXPECT_EQ(probe_connected(test.record), test.connected) << test.what;
    }
}

// The records as the enumeration lists them inside a network namespace of its own, made for one
// thread (a namespace belongs to the thread that enters it, and the commands it starts inherit
// it): one end of a veth pair named like a wired interface, with a 10.x address. Binds only, no
// traffic. Empty when namespaces or veth links are not available here.
std::optional<std::vector<NetworkInterface>> enumerate_in_fresh_namespace() {
    std::optional<std::vector<NetworkInterface>> records;
    std::thread inside([&records] {
        if (unshare(CLONE_NEWNET) != 0) {
            return;
        }
        const int set_up = std::system(
            "ip link add eth9 type veth peer name eth9p && ip addr add 10.213.7.2/24 dev eth9 && "
            "ip link set eth9 up && ip link set eth9p up && ip link set lo up");
        if (set_up == 0) {
            records = enumerate_network_interfaces();
        }
        // The namespace and its links go away with this thread.
    });
    inside.join();
    return records;
}

TEST(EnumerateNetworkInterfaces, InterfaceOfAFreshNamespaceIsConnectedAndLoopbackIsNot) {
    const std::optional<std::vector<NetworkInterface>> records = enumerate_in_fresh_namespace();
    if (!records) {
        GTEST_SKIP() << "network namespaces or veth links are not available";
    }
    std::ostringstream report;
    for (const NetworkInterface& record : *records) {
        report << record.get_name() << ' ' << record.get_ip() << " up " << record.is_up()
               << " connected " << record.is_connected() << '\n';
    }

    bool wired_listed = false;
    bool loopback_listed = false;
    for (const NetworkInterface& record : *records) {
        EXPECT_NE(record.get_name(), "eth0") << "the host's interfaces are listed:\n" << report.str();
        if (record.get_name() == "eth9" && record.get_ip() == "10.213.7.2") {
            wired_listed = true;
            EXPECT_EQ(record.get_inet_type(), IPV4);
            EXPECT_TRUE(record.is_up());
            EXPECT_TRUE(record.is_connected()) << report.str();
            EXPECT_TRUE(record.is_private());
        }
        if (record.get_name() == "lo") {
            loopback_listed = true;
            EXPECT_FALSE(record.is_connected()) << report.str();
        }
    }
    EXPECT_TRUE(wired_listed) << report.str();
    EXPECT_TRUE(loopback_listed) << report.str();
}

}  // namespace
}  // namespace support
