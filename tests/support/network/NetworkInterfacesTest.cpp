#include "support/network/NetworkInterfaces.h"

#include <gtest/gtest.h>
#include <ifaddrs.h>
#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <sstream>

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

// Runs in a child process inside a network namespace of its own: one end of a veth pair named
// like a wired interface, with a 10.x address. Reports the records on a pipe, one per line.
// Exit code 77: namespaces or veth links are not available here.
std::pair<int, std::string> enumerate_in_fresh_namespace() {
    int pipe_ends[2];
    if (pipe(pipe_ends) != 0) {
        return {77, "pipe failed"};
    }
    const pid_t child = fork();
    if (child == 0) {
        ::close(pipe_ends[0]);
        if (unshare(CLONE_NEWNET) != 0) {
            _exit(77);
        }
        const int set_up = std::system(
            "ip link add eth9 type veth peer name eth9p && ip addr add 10.213.7.2/24 dev eth9 && "
            "ip link set eth9 up && ip link set eth9p up && ip link set lo up");
        if (set_up != 0) {
            _exit(77);
        }
        std::ostringstream report;
        for (const NetworkInterface& record : enumerate_network_interfaces()) {
            report << record.get_name() << ' ' << (record.get_ip().empty() ? "-" : record.get_ip())
                   << ' ' << record.get_inet_type() << ' ' << record.is_up() << ' '
                   << record.is_connected() << '\n';
        }
        const std::string text = report.str();
        const bool written = write(pipe_ends[1], text.data(), text.size()) == static_cast<ssize_t>(text.size());
        _exit(written ? 0 : 1);
    }
    ::close(pipe_ends[1]);
    std::string output;
    char buffer[4096];
    for (ssize_t count; (count = read(pipe_ends[0], buffer, sizeof(buffer))) > 0;) {
        output.append(buffer, static_cast<size_t>(count));
    }
    ::close(pipe_ends[0]);
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status)) {
        return {1, output};
    }
    return {WEXITSTATUS(status), output};
}

TEST(EnumerateNetworkInterfaces, InterfaceOfAFreshNamespaceIsConnectedAndLoopbackIsNot) {
    const auto [status, report] = enumerate_in_fresh_namespace();
    if (status == 77) {
        GTEST_SKIP() << "network namespaces or veth links are not available";
    }
    ASSERT_EQ(status, 0) << report;

    bool wired_listed = false;
    bool loopback_listed = false;
    std::istringstream lines(report);
    for (std::string name, ip, inet, up, connected; lines >> name >> ip >> inet >> up >> connected;) {
        if (name == "eth9" && ip == "10.213.7.2") {
            wired_listed = true;
            EXPECT_EQ(inet, "0");
            EXPECT_EQ(up, "1");
            EXPECT_EQ(connected, "1") << report;
        }
        if (name == "lo") {
            loopback_listed = true;
            EXPECT_EQ(connected, "0") << report;
        }
        EXPECT_NE(name, "eth0") << "the namespace shows the host's interfaces:\n" << report;
    }
    EXPECT_TRUE(wired_listed) << report;
    EXPECT_TRUE(loopback_listed) << report;
}

}  // namespace
}  // namespace support
