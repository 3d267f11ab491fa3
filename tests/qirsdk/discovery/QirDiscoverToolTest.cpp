// qir-discover: refuses bad arguments before any traffic, and finds the simulator in a network
// of the test's own by the default search and by each method.

#include "NamespaceRig.h"

#include <gtest/gtest.h>

#include <chrono>

namespace corvane::test {
namespace {

std::string tool() {
    return std::string(CORVANE_BINARY_DIR) + "/bin/qir-discover";
}

struct BadArguments {
    const char* label;
    std::vector<std::string> arguments;
};

void PrintTo(const BadArguments& arguments, std::ostream* out) {
    *out << arguments.label;
}

class QirDiscoverRefuses : public ::testing::TestWithParam<BadArguments> {};

TEST_P(QirDiscoverRefuses, WithUsageAndExitCodeTwo) {
    std::vector<std::string> argv = {tool()};
    argv.insert(argv.end(), GetParam().arguments.begin(), GetParam().arguments.end());
    // --verbose would print the first log line of a search; nothing may come but the usage.
    argv.push_back("--verbose");
    const auto result = ChildProcess::run(argv, "", std::chrono::seconds(10));
    EXPECT_EQ(result.exit_code, 2) << result.output;
    EXPECT_EQ(result.output.rfind("Usage: qir-discover", 0), 0u) << result.output;
    EXPECT_EQ(result.output.find("BridgeDiscovery"), std::string::npos) << result.output;
}

INSTANTIATE_TEST_SUITE_P(
    Arguments, QirDiscoverRefuses,
    ::testing::Values(BadArguments{"ShellText", {"--ip", "1.2.3.4;rm"}},
                      BadArguments{"OctetOutOfRange", {"--ip", "999.1.1.1"}},
                      BadArguments{"EmptyAddress", {"--ip", ""}},
                      BadArguments{"HugeAddress", {"--ip", std::string(5000, '1')}},
                      BadArguments{"HostName", {"--ip", "bridge.local"}},
                      BadArguments{"PortOutOfRange", {"--ip", "10.0.0.1:70000"}},
                      BadArguments{"UnspecifiedAddress", {"--ip", "0.0.0.0"}},
                      BadArguments{"BroadcastAddress", {"--ip", "255.255.255.255:443"}},
                      BadArguments{"UnknownMethod", {"--method", "carrier-pigeon"}},
                      BadArguments{"MissingValue", {"--method"}},
                      BadArguments{"ZeroTimeout", {"--timeout", "0"}},
                      BadArguments{"NegativeListen", {"--listen", "-1"}},
                      BadArguments{"PlainHttpService", {"--discovery-url", "http://10.0.0.1/"}},
                      BadArguments{"UnknownOption", {"--frobnicate"}}),
    [](const ::testing::TestParamInfo<BadArguments>& info) { return std::string(info.param.label); });

TEST(QirDiscoverInNamespace, FindsTheSimulatorByDefaultAndByEachMethod) {
    NamespaceRig rig(NamespaceRig::Cloud{{NetworkNamespacePair::bridge_ip}});
    const std::string expected = std::string("bridge id ") + NamespaceRig::bridge_id + " address " +
                                 NetworkNamespacePair::bridge_ip;
    const std::string cloud = std::string("https://") + NetworkNamespacePair::bridge_ip + ":8443/";
    const std::vector<std::vector<std::string>> searches = {
        {},  // the default search: mDNS, then the cloud service
        {"--method", "mdns"},
        {"--method", "upnp"},
        {"--method", "ipscan"},
        {"--method", "nupnp"},
    };
    for (const auto& search : searches) {
        // The cloud service of the rig, trusted through its test root, for every search.
        std::vector<std::string> argv = {tool(), "--discovery-url", cloud, "--discovery-ca",
                                         rig.cloud_root_file_path()};
        argv.insert(argv.end(), search.begin(), search.end());
        const auto result = rig.run_in_client(argv, std::chrono::seconds(40));
        const std::string label = search.empty() ? "default search" : search.back();
        EXPECT_EQ(result.exit_code, 0) << label << ":\n" << result.output;
        EXPECT_NE(result.output.find(expected), std::string::npos) << label << ":\n" << result.output;
        EXPECT_NE(result.output.find("result code 0 (1 bridges)"), std::string::npos) << label << ":\n" << result.output;
    }
}

}  // namespace
}  // namespace corvane::test
