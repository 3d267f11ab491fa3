// Rows of BridgeWritersSimTest for the setters of one half of the bridge's address (the host or the
// port) beside readers that build URLs from both halves: every address a reader sees is one the
// record held, and two threads that each set their own half never undo each other's writes.

#include "BridgeWritersRig.h"

#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <optional>

namespace qirstream::test::writers {
namespace {

constexpr int kAddresses = 60000;
constexpr int kFirstPort = 1024;

// The host and the port of the n-th address: both tell n back, so a reader knows which writes the
// halves it sees come from.
std::string HostOf(int n) {
    return "10." + std::to_string(n / 65536) + "." + std::to_string(n / 256 % 256) + "." + std::to_string(n % 256);
}

std::string PortOf(int n) {
    return std::to_string(kFirstPort + n);
}

// n of a text made by HostOf or PortOf; none for any other text.
std::optional<int> NumberOfHost(const std::string& host) {
    int a = 0;
    int b = 0;
    int c = 0;
    if (std::sscanf(host.c_str(), "10.%d.%d.%d", &a, &b, &c) != 3) {
        return std::nullopt;
    }
    const int n = a * 65536 + b * 256 + c;
    return HostOf(n) == host ? std::optional<int>(n) : std::nullopt;
}

std::optional<int> NumberOfPort(const std::string& port) {
    const int n = std::atoi(port.c_str()) - kFirstPort;
    return n >= 0 && PortOf(n) == port ? std::optional<int>(n) : std::nullopt;
}

// The halves as a reader sees them in one look (the URL), as their numbers.
struct SeenAddress {
    std::optional<int> host;
    std::optional<int> port;
    std::string url;
};

SeenAddress SeenIn(const Bridge& bridge) {
    SeenAddress seen{std::nullopt, std::nullopt, bridge.GetBaseUrl()};
    const std::string scheme = "https://";
    const std::size_t colon = seen.url.rfind(':');
    if (seen.url.rfind(scheme, 0) == 0 && colon > scheme.size()) {
        seen.host = NumberOfHost(seen.url.substr(scheme.size(), colon - scheme.size()));
        seen.port = NumberOfPort(seen.url.substr(colon + 1));
    }
    return seen;
}

// One writer moves the bridge address by address, the host first and then the port (every third
// address both at once): the record holds the n-th host with the port of address n - 1 or n. A
// look that took its halves at two moments sees a host with a port from further away.
WriterCase OneHalfAtATime() {
    WriterCase row;
    row.live = KnownBridge(HostOf(0), PortOf(0), false);
    row.write = [live = row.live] {
        for (int n = 1; n <= kAddresses; ++n) {
            if (n % 3 == 0) {
                live->SetHostAndPort(HostOf(n), PortOf(n));
                continue;
            }
            live->SetIpAddress(HostOf(n));
            live->SetSslPort(PortOf(n));
        }
    };
    // The copy, and the live record as a URL built from it while the writer runs.
    row.fault = [live = row.live](const Bridge& copy) {
        for (const SeenAddress& seen : {SeenIn(copy), SeenIn(*live)}) {
            if (!seen.host || !seen.port || (*seen.port != *seen.host && *seen.port != *seen.host - 1)) {
                return "an address the record never held: " + seen.url;
            }
        }
        return std::string();
    };
    row.finally = [](const Bridge& live) {
        EXPECT_EQ(live.GetIpAddress(), HostOf(kAddresses));
        EXPECT_EQ(live.GetSslPort(), PortOf(kAddresses));
    };
    return row;
}

// The writes of a half that a write of the other half put back to an older value.
struct UndoneWrites {
    std::atomic<int> hosts{0};
    std::atomic<int> ports{0};
};

// One thread sets the host of each address in turn, another the port: only the first writes hosts,
// so it reads back the host it wrote unless setting the port put an older host back (and so for
// the port).
WriterCase EachHalfByItsOwnThread() {
    auto undone = std::make_shared<UndoneWrites>();
    WriterCase row;
    row.live = KnownBridge(HostOf(0), PortOf(0), false);
    row.write = [live = row.live, undone] {
        std::thread portWriter([&] {
            for (int n = 1; n <= kAddresses; ++n) {
                live->SetSslPort(PortOf(n));
                if (live->GetSslPort() != PortOf(n)) {
                    ++undone->ports;
                }
            }
        });
        for (int n = 1; n <= kAddresses; ++n) {
            live->SetIpAddress(HostOf(n));
            if (live->GetIpAddress() != HostOf(n)) {
                ++undone->hosts;
            }
        }
        portWriter.join();
    };
    row.fault = [live = row.live](const Bridge& copy) {
        for (const SeenAddress& seen : {SeenIn(copy), SeenIn(*live)}) {
            if (!seen.host || !seen.port) {
                return "an address no writer set: " + seen.url;
            }
        }
        return std::string();
    };
    row.finally = [undone](const Bridge& live) {
        EXPECT_EQ(undone->hosts, 0) << "hosts put back by a port's write";
        EXPECT_EQ(undone->ports, 0) << "ports put back by a host's write";
        EXPECT_EQ(live.GetBaseUrl(), "https://" + HostOf(kAddresses) + ":" + PortOf(kAddresses));
    };
    return row;
}

const WriterRow kAddressWriters[] = {
    {"HostAndPortSetOneAtATime", OneHalfAtATime},
    {"HostAndPortEachByItsOwnThread", EachHalfByItsOwnThread},
};

}  // namespace

INSTANTIATE_TEST_SUITE_P(Address, BridgeWritersSimTest, ::testing::ValuesIn(kAddressWriters), RowName);

}  // namespace qirstream::test::writers
