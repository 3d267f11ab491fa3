// mDNS discovery against a device on the link that imitates the bridge or stalls its check, in a
// network of the test's own. The device (qir-flood-peer at 10.77.0.3, or at several addresses, or
// at a new one for every datagram) answers every question at once, while the simulator is held
// for a moment, so the junk always arrives before the bridge's answer. In every row the bridge is
// found, and where the device names only one address the search ends within a second of the
// listening, as it does without a device (the search is stopped then, which loses what it found);
// each row prints how long its searches took, beside the row without a device.

#include "NamespaceRig.h"

#include "qirsdk/core/BridgeDiscovery.h"
#include "qirsdk/core/BridgeDiscoveryMethodFactory.h"
#include "qirsdk/mdns/BridgeDiscoveryMDNS.h"
#include "support/execution/ProviderOverride.h"

#include "common/wait/SanitizerPace.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <condition_variable>
#include <optional>
#include <cstdio>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace qirsdk::test {
namespace {

using corvane::test::NamespaceRig;
using corvane::test::NetworkNamespacePair;
using corvane::test::kSanitizerWaitFactor;
using namespace std::chrono_literals;

constexpr const char* imitator_ip = "10.77.0.3";
// Nothing answers there: a check of it waits for its connection time-out.
constexpr const char* unused_ip = "10.77.0.9";
constexpr auto listening = 3s;
// How long the simulator is held at the start of each search.
constexpr auto bridge_late_by = 700ms;
// The search without a device ends as the listening does: with one this ends it a second later.
constexpr auto listening_and_a_second = listening + 1s * kSanitizerWaitFactor;
// A stalled check is waited for until this long after the listening, while a bridge is verified.
constexpr auto stall_allowance = std::chrono::milliseconds(3000);

struct ImitatorRow {
    const char* name;
    std::vector<std::string> imitator;  // qir-flood-peer's options; none: no device
    bool stalls_its_check;              // an HTTPS peer at the device's address answering a byte a second
    int searches;                       // searches in one process, 5 s apart
    std::chrono::milliseconds deadline;  // the search is stopped then
};

void PrintTo(const ImitatorRow& row, std::ostream* out) {
    *out << row.name;
}

std::string binary(const std::string& name) {
    return std::string(CORVANE_BINARY_DIR) + "/bin/" + name;
}

// The configuration the stalling peer sends, a byte a second.
const char* stalled_bridge_config =
    R"({"name":"Stalled","bridgeid":"STALLEDFFFE0001","modelid":"KWZ002","apiversion":"1.60.0",)"
    R"("swversion":"1960","factorynew":false})";

struct Outcome {
    std::vector<std::shared_ptr<BridgeDiscoveryResult>> results;
    IBridgeDiscovery::ReturnCode code = IBridgeDiscovery::ReturnCode::BUSY;
    std::chrono::milliseconds took{0};
};

// Keeps the simulator from answering until it goes, whatever the test does meanwhile.
class HeldSimulator {
public:
    HeldSimulator() { ::kill(NamespaceRig::simulator_pid(), SIGSTOP); }
    ~HeldSimulator() { release(); }
    void release() {
        if (held) ::kill(NamespaceRig::simulator_pid(), SIGCONT);
        held = false;
    }

private:
    bool held = true;
};

// One mDNS search through the discovery entry, stopped at the deadline when it has not ended.
Outcome search_once(std::chrono::milliseconds deadline) {
    std::mutex mutex;
    std::condition_variable delivered;
    std::optional<Outcome> outcome;
    BridgeDiscovery discovery;
    const auto started = std::chrono::steady_clock::now();
    {
        HeldSimulator simulator;
        discovery.search(IBridgeDiscovery::Options(IBridgeDiscovery::Option::MDNS),
                         [&](std::vector<std::shared_ptr<BridgeDiscoveryResult>> results,
                             IBridgeDiscovery::ReturnCode code) {
                             std::lock_guard<std::mutex> lock(mutex);
                             outcome = Outcome{std::move(results), code,
                                               std::chrono::duration_cast<std::chrono::milliseconds>(
                                                   std::chrono::steady_clock::now() - started)};
                             delivered.notify_all();
                         });
        std::this_thread::sleep_for(bridge_late_by);
    }
    {
        std::unique_lock<std::mutex> lock(mutex);
        if (delivered.wait_until(lock, started + deadline, [&] { return outcome.has_value(); })) {
            return *outcome;
        }
    }
    discovery.stop();
    std::unique_lock<std::mutex> lock(mutex);
    EXPECT_TRUE(delivered.wait_for(lock, 5s, [&] { return outcome.has_value(); }));
    return outcome.value_or(Outcome{});
}

class MdnsWithAnImitator : public ::testing::TestWithParam<ImitatorRow> {};

TEST_P(MdnsWithAnImitator, FindsTheBridge) {
    const ImitatorRow& row = GetParam();
    if (!NamespaceRig::in_client_namespace()) {
        NamespaceRig rig;
        if (!row.imitator.empty()) {
            rig.add_bridge_address(imitator_ip);
            if (row.stalls_its_check) {
                rig.start_peer_in_bridge({binary("qir-nupnp-peer"), "--listen", std::string(imitator_ip) + ":443",
                                          "--cert", rig.peer_certificate_file(), "--key", rig.peer_key_file(),
                                          "--trickle", "--body", stalled_bridge_config});
            }
            std::vector<std::string> argv = {binary("qir-flood-peer"), "--address", imitator_ip};
            argv.insert(argv.end(), row.imitator.begin(), row.imitator.end());
            rig.start_peer_in_bridge(argv);
        }
        std::istringstream printed(rig.run_test_in_client());
        for (std::string line; std::getline(printed, line);) {
            if (line.rfind("mdns row ", 0) == 0) std::printf("%s\n", line.c_str());
        }
        return;
    }
    support::ProviderOverride<BridgeDiscoveryMethodFactory> shorter(
        [](IBridgeDiscovery::Option option) -> std::unique_ptr<IBridgeDiscoveryMethod> {
            if (option == IBridgeDiscovery::Option::MDNS) {
                return std::make_unique<BridgeDiscoveryMDNS>(std::chrono::duration<double>(listening));
            }
            return create_bridge_discovery_method(option);
        });
    for (int search = 0; search < row.searches; ++search) {
        if (search > 0) std::this_thread::sleep_for(5s);
        const Outcome outcome = search_once(row.deadline);
        bool bridge_found = false;
        for (const auto& result : outcome.results) {
            EXPECT_STRNE(result->get_ip(), imitator_ip) << row.name;
            EXPECT_STRNE(result->get_ip(), unused_ip) << row.name;
            bridge_found = bridge_found || (std::string(result->get_unique_id()) == NamespaceRig::bridge_id &&
                                            std::string(result->get_ip()) == NetworkNamespacePair::bridge_ip);
        }
        EXPECT_TRUE(bridge_found) << row.name << ", search " << search + 1 << ", code "
                                  << static_cast<int>(outcome.code);
        std::printf("mdns row %s: search %d took %lld ms, code %d, %zu result(s)\n", row.name, search + 1,
                    static_cast<long long>(outcome.took.count()), static_cast<int>(outcome.code),
                    outcome.results.size());
        std::fflush(stdout);
    }
}

const std::vector<std::string> thirty_two_fakes = {"--mdns-fakes", "32", "--fake-host", unused_ip};
const std::vector<std::string> forty_fakes_once = {"--mdns-fakes", "40", "--fake-host", unused_ip, "--answer-for", "3"};
const std::vector<std::string> one_stalling_fake = {"--mdns-fakes", "1"};
const std::vector<std::string> four_addresses_of_thirty_two_fakes = {"--mdns-fakes", "32", "--fake-host", unused_ip,
                                                                     "--sources", "4"};
const std::vector<std::string> thirty_two_fakes_then_the_bridges_answer = {
    "--mdns-fakes", "32", "--fake-host", unused_ip, "--replay-bridge", NetworkNamespacePair::bridge_ip};
// Fakes that use up the device's own places before its copy of the bridge's answer arrives.
const std::vector<std::string> forty_fakes_then_the_bridges_answer = {
    "--mdns-fakes", "40", "--fake-host", unused_ip, "--replay-bridge", NetworkNamespacePair::bridge_ip};
const std::vector<std::string> a_new_address_for_each_fake = {"--mdns-fakes", "160", "--fake-host", unused_ip,
                                                              "--new-source-each-answer"};

INSTANTIATE_TEST_SUITE_P(
    Rows, MdnsWithAnImitator,
    ::testing::Values(
        ImitatorRow{"NoDevice", {}, false, 1, 30s},
        ImitatorRow{"ThirtyTwoCompleteFakes", thirty_two_fakes, false, 1, 30s},
        ImitatorRow{"HundredTwentySevenPointers", {"--mdns-pointers", "127"}, false, 1, 30s},
        ImitatorRow{"FortyFakesInTheFirstOfTwoSearches", forty_fakes_once, false, 2, 30s},
        ImitatorRow{"FourAddressesOfThirtyTwoCompleteFakesEach", four_addresses_of_thirty_two_fakes, false, 1,
                    listening_and_a_second},
        ImitatorRow{"FourAddressesOfHundredTwentySevenPointersEach", {"--mdns-pointers", "127", "--sources", "4"},
                    false, 1, listening_and_a_second},
        ImitatorRow{"ThirtyTwoFakesThenTheBridgesOwnAnswer", thirty_two_fakes_then_the_bridges_answer, false, 1,
                    listening_and_a_second},
        ImitatorRow{"FortyFakesThenTheBridgesOwnAnswer", forty_fakes_then_the_bridges_answer, false, 1,
                    listening_and_a_second},
        ImitatorRow{"ANewAddressForEachOfHundredSixtyFakes", a_new_address_for_each_fake, false, 1,
                    listening_and_a_second},
        ImitatorRow{"StallingHostAndADeadlineJustPastTheStallAllowance", one_stalling_fake, true, 1,
                    listening + stall_allowance + 1s * kSanitizerWaitFactor}),
    [](const ::testing::TestParamInfo<ImitatorRow>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace qirsdk::test
