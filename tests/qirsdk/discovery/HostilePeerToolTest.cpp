// qir-discover against a hostile device on the link, one kind of attack per case: the real bridge
// is still found where the attack leaves a way to it, the search ends within its time-out plus a
// second, and the tool's peak memory stays under 100 MB. Where many slow devices answer, the time-out
// is a little over what one round of checks may take (each check ends within 15 s): the bridge is
// found only when every candidate is checked at the same time.

#include "NamespaceRig.h"

#include "common/wait/SanitizerPace.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace corvane::test {
namespace {

constexpr const char* hostile_ip = "10.77.0.3";
constexpr int first_slow_device = 100;
#if defined(__SANITIZE_ADDRESS__)
// The address sanitizer's own shadow and allocator take some 100 MB of the tool before it reads a
// byte: the tool's budget comes on top of that.
constexpr long memory_limit_kilobytes = (100 + 100) * 1024;
#else
constexpr long memory_limit_kilobytes = 100 * 1024;
#endif
// Under a sanitizer the tool starts and runs several times slower: the second of grace grows alike.
constexpr auto time_grace = std::chrono::seconds(1) * kSanitizerWaitFactor;

std::string binary(const std::string& name) {
    return std::string(CORVANE_BINARY_DIR) + "/bin/" + name;
}

std::string cloud_url() {
    return std::string("https://") + NetworkNamespacePair::bridge_ip + ":8443/";
}

// The public configuration a bridge answers with, served from the client's own loopback.
const char* loopback_bridge_config =
    R"({"name":"Loopback","bridgeid":"LOOPBACKFFFE0001","modelid":"KWZ002","apiversion":"1.60.0",)"
    R"("swversion":"1960","factorynew":false})";

struct HostileCase {
    const char* name;
    NamespaceRig::Cloud cloud;                     // the cloud peer, when it lists addresses or options
    std::function<void(NamespaceRig&)> set_up;     // the hostile device
    std::vector<std::string> search;               // qir-discover's options
    int timeout_seconds;
    bool bridge_found;
};

void PrintTo(const HostileCase& hostile, std::ostream* out) {
    *out << hostile.name;
}

void hostile_https_peer(NamespaceRig& rig, const std::vector<std::string>& options) {
    rig.add_bridge_address(hostile_ip);
    std::vector<std::string> argv = {binary("qir-nupnp-peer"), "--listen", std::string(hostile_ip) + ":443", "--cert",
                                     rig.peer_certificate_file(), "--key", rig.peer_key_file()};
    argv.insert(argv.end(), options.begin(), options.end());
    rig.start_peer_in_bridge(argv);
}

// `count` addresses from 10.77.0.100 on, each a device that takes the probe's connection and then
// sends its configuration a byte a second (so a check of it lasts its whole 15 s).
std::vector<std::string> slow_devices(NamespaceRig& rig, int count) {
    std::vector<std::string> addresses;
    std::vector<std::string> argv = {binary("qir-nupnp-peer"), "--cert", rig.peer_certificate_file(), "--key",
                                     rig.peer_key_file(), "--trickle", "--body", loopback_bridge_config};
    for (int i = 0; i < count; ++i) {
        addresses.push_back("10.77.0." + std::to_string(first_slow_device + i));
        rig.add_bridge_address(addresses.back());
        argv.insert(argv.end(), {"--listen", addresses.back() + ":443"});
    }
    rig.start_peer_in_bridge(argv);
    return addresses;
}

// A cloud service that lists 31 slow devices before the bridge.
NamespaceRig::Cloud cloud_with_slow_devices() {
    NamespaceRig::Cloud cloud;
    for (int i = 0; i < 31; ++i) {
        cloud.addresses.push_back("10.77.0." + std::to_string(first_slow_device + i));
    }
    cloud.addresses.push_back(NetworkNamespacePair::bridge_ip);
    return cloud;
}

void flood_peer(NamespaceRig& rig, const std::vector<std::string>& options) {
    rig.add_bridge_address(hostile_ip);
    std::vector<std::string> argv = {binary("qir-flood-peer"), "--address", hostile_ip};
    argv.insert(argv.end(), options.begin(), options.end());
    rig.start_peer_in_bridge(argv);
}

class QirDiscoverWithAHostilePeer : public ::testing::TestWithParam<HostileCase> {};

TEST_P(QirDiscoverWithAHostilePeer, FindsTheBridgeInTimeAndMemory) {
    const HostileCase& hostile = GetParam();
    const bool with_cloud = !hostile.cloud.addresses.empty() || !hostile.cloud.peer_options.empty();
    auto rig = with_cloud ? std::make_unique<NamespaceRig>(hostile.cloud) : std::make_unique<NamespaceRig>();
    if (hostile.set_up) {
        hostile.set_up(*rig);
    }
    std::vector<std::string> argv = {binary("qir-discover"), "--timeout", std::to_string(hostile.timeout_seconds)};
    if (with_cloud) {
        argv.insert(argv.end(), {"--discovery-url", cloud_url(), "--discovery-ca", rig->cloud_root_file_path()});
    }
    argv.insert(argv.end(), hostile.search.begin(), hostile.search.end());

    const auto started = std::chrono::steady_clock::now();
    const auto result = rig->run_in_client(argv, std::chrono::seconds(hostile.timeout_seconds + 30));
    const auto took = std::chrono::steady_clock::now() - started;

    EXPECT_LE(took, std::chrono::seconds(hostile.timeout_seconds) + time_grace) << result.output;
    EXPECT_GT(result.peak_rss_kilobytes, 0);
#if !defined(__SANITIZE_THREAD__)
    // The thread sanitizer's shadow memory grows with every allocation: its figure says nothing here.
    EXPECT_LT(result.peak_rss_kilobytes, memory_limit_kilobytes) << result.output;
#endif
    const std::string bridge_line = std::string("bridge id ") + NamespaceRig::bridge_id + " address " +
                                    NetworkNamespacePair::bridge_ip;
    EXPECT_EQ(result.output.find(bridge_line) != std::string::npos, hostile.bridge_found) << result.output;
    // Nothing the hostile devices said makes one of them a bridge.
    EXPECT_EQ(result.output.find(std::string("address ") + hostile_ip), std::string::npos) << result.output;
    EXPECT_NE(result.output.find(hostile.bridge_found ? "(1 bridges)" : "(0 bridges)"), std::string::npos)
        << result.output;
    std::printf("%s: %lld ms, peak %ld kB\n", hostile.name,
                static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(took).count()),
                result.peak_rss_kilobytes);
}

const std::vector<std::string> cloud_with_junk = {"--junk", "39999", "--junk-from", "10.77.0.100"};

INSTANTIATE_TEST_SUITE_P(
    Attacks, QirDiscoverWithAHostilePeer,
    ::testing::Values(
        HostileCase{"CandidateStreamsItsConfigurationWithoutEnd",
                    {},
                    [](NamespaceRig& rig) { hostile_https_peer(rig, {"--stream"}); },
                    {"--ip", hostile_ip, "--ip", NetworkNamespacePair::bridge_ip},
                    20,
                    true},
        HostileCase{"CloudReplyWithoutEnd",
                    {{}, {"--stream"}},
                    nullptr,
                    {"--method", "nupnp"},
                    20,
                    false},
        HostileCase{"CloudReplyWithFortyThousandEntries",
                    {{NetworkNamespacePair::bridge_ip}, cloud_with_junk},
                    nullptr,
                    {"--method", "nupnp"},
                    20,
                    true},
        HostileCase{"CloudReplyWithFortyThousandEntriesAndAShortTimeout",
                    {{"10.77.0.99"}, cloud_with_junk},
                    nullptr,
                    {"--method", "nupnp"},
                    2,
                    false},
        HostileCase{"MdnsFlood",
                    {},
                    [](NamespaceRig& rig) { flood_peer(rig, {"--mdns"}); },
                    {"--method", "mdns", "--listen", "3"},
                    20,
                    true},
        HostileCase{"SsdpFloodOfJunkReplies",
                    {},
                    [](NamespaceRig& rig) { flood_peer(rig, {"--ssdp", "junk"}); },
                    {"--method", "upnp", "--listen", "3"},
                    20,
                    true},
        HostileCase{"SsdpSeventyRepliesOfOneDevice",
                    {},
                    [](NamespaceRig& rig) { flood_peer(rig, {"--ssdp", "self"}); },
                    {"--method", "upnp", "--listen", "3"},
                    20,
                    true},
        HostileCase{"ProbeRedirectedToLoopback",
                    {},
                    [](NamespaceRig& rig) {
                        rig.start_peer_in_client({binary("qir-nupnp-peer"), "--listen", "127.0.0.1:4443", "--cert",
                                                  rig.peer_certificate_file(), "--key", rig.peer_key_file(), "--body",
                                                  loopback_bridge_config});
                        hostile_https_peer(rig, {"--redirect", "https://127.0.0.1:4443/api/nouser/config"});
                    },
                    {"--ip", hostile_ip, "--ip", NetworkNamespacePair::bridge_ip},
                    20,
                    true},
        HostileCase{"ThirtyOneSlowDevicesListedBeforeTheBridgeByTheCloud",
                    cloud_with_slow_devices(),
                    [](NamespaceRig& rig) { slow_devices(rig, 31); },
                    {"--method", "nupnp"},
                    25,
                    true},
        HostileCase{"SixtyFourSlowDevicesAnsweringSsdp",
                    {},
                    [](NamespaceRig& rig) {
                        const auto addresses = slow_devices(rig, 64);
                        rig.start_peer_in_bridge({binary("qir-flood-peer"), "--address", addresses.front(), "--ssdp",
                                                  "devices", "--sources", "64"});
                    },
                    {"--method", "upnp", "--listen", "3"},
                    25,
                    true}),
    [](const ::testing::TestParamInfo<HostileCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace corvane::test
