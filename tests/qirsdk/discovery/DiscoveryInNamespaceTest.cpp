// Every discovery method against the bridge simulator in a network of the test's own: the body
// of each test runs in the client namespace (see NamespaceRig), where eth0 is the only interface.

#include "NamespaceRig.h"
#include "../core/DiscoveryFakes.h"

#include "qirsdk/core/BridgeDiscovery.h"
#include "qirsdk/core/BridgeDiscoveryMethodFactory.h"
#include "qirsdk/core/Sdk.h"
#include "qirsdk/ipscan/BridgeDiscoveryIpscan.h"
#include "qirsdk/ipscan/BridgeDiscoveryIpscanPreCheck.h"
#include "qirsdk/mdns/BridgeDiscoveryMDNS.h"
#include "qirsdk/mdns/DnsWire.h"
#include "qirsdk/mdns/MDNSResponder.h"
#include "qirsdk/multicast/DatagramSocket.h"
#include "qirsdk/nupnp/BridgeDiscoveryNupnp.h"
#include "qirsdk/upnp/BridgeDiscoveryUpnp.h"
#include "support/execution/ProviderOverride.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <fstream>
#include <set>
#include <sstream>

namespace qirsdk::test {
namespace {

using corvane::test::NamespaceRig;
using corvane::test::NetworkNamespacePair;

constexpr auto short_listening = std::chrono::milliseconds(1500);

// Searches once with the method and returns its one delivery.
Deliveries<BridgeDiscoveryReturnCode>::Delivery search_once(IBridgeDiscoveryMethod& method) {
    auto callback = std::make_shared<RecordingCallback>();
    method.search(callback);
    EXPECT_TRUE(callback->deliveries.wait_for(1, std::chrono::seconds(40)));
    auto deliveries = callback->deliveries.snapshot();
    return deliveries.empty() ? Deliveries<BridgeDiscoveryReturnCode>::Delivery{} : deliveries.front();
}

void expect_the_simulator(const Deliveries<BridgeDiscoveryReturnCode>::Delivery& delivery, std::size_t times = 1) {
    EXPECT_EQ(delivery.code, BridgeDiscoveryReturnCode::SUCCESS);
    ASSERT_EQ(delivery.results.size(), times);
    for (const auto& found : delivery.results) {
        EXPECT_STREQ(found->get_unique_id(), NamespaceRig::bridge_id);
        EXPECT_STREQ(found->get_ip(), NetworkNamespacePair::bridge_ip);
        EXPECT_STREQ(found->get_model_id(), "KWZ002");
    }
}

std::string read_file(const std::string& path) {
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

TEST(DiscoveryInNamespace, MdnsFindsTheSimulator) {
    if (!NamespaceRig::in_client_namespace()) {
        NamespaceRig rig;
        rig.run_test_in_client();
        return;
    }
    BridgeDiscoveryMDNS method(std::chrono::duration<double>(1.5));
    expect_the_simulator(search_once(method));
}

TEST(DiscoveryInNamespace, UpnpFindsTheSimulator) {
    if (!NamespaceRig::in_client_namespace()) {
        NamespaceRig rig;
        rig.run_test_in_client();
        return;
    }
    BridgeDiscoveryUpnp method(short_listening);
    expect_the_simulator(search_once(method));
}

TEST(DiscoveryInNamespace, IpscanFindsTheSimulatorOnTheSubnet) {
    if (!NamespaceRig::in_client_namespace()) {
        NamespaceRig rig;
        rig.run_test_in_client();
        return;
    }
    // Only the simulator accepts connections on port 80 of the /24.
    std::atomic<bool> never{false};
    auto reachable = BridgeDiscoveryIpscanPreCheck::instance()->filter_reachable_ips(
        BridgeDiscoveryIpscanTask::get_candidate_ips(), never);
    EXPECT_EQ(reachable, std::vector<std::string>{NetworkNamespacePair::bridge_ip});

    BridgeDiscoveryIpscan method;
    expect_the_simulator(search_once(method));
}

TEST(DiscoveryInNamespace, CloudServiceAddressesAreVerifiedAndOnlyIpv4IsAsked) {
    if (!NamespaceRig::in_client_namespace()) {
        // The simulator twice, an address where nothing answers, and two texts that must never
        // become the host of a request.
        NamespaceRig rig(NamespaceRig::Cloud{{NetworkNamespacePair::bridge_ip, NetworkNamespacePair::bridge_ip,
                                              "10.77.0.9", "10.77.0.2:8443/evil", "evil.example"}});
        rig.run_test_in_client();
        return;
    }
    Sdk::set_bridge_discovery_url(NamespaceRig::cloud_url().c_str());
    BridgeDiscoveryNupnpTask::set_trusted_certificates({read_file(NamespaceRig::cloud_root_file())});
    BridgeDiscoveryNupnp method;
    // The simulator's two entries are one candidate, verified once.
    expect_the_simulator(search_once(method));
}

TEST(DiscoveryInNamespace, CloudServiceWithAnUntrustedCertificateGivesNothing) {
    if (!NamespaceRig::in_client_namespace()) {
        NamespaceRig rig(NamespaceRig::Cloud{{NetworkNamespacePair::bridge_ip}});
        rig.run_test_in_client();
        return;
    }
    Sdk::set_bridge_discovery_url(NamespaceRig::cloud_url().c_str());
    BridgeDiscoveryNupnp method;
    const auto delivery = search_once(method);
    EXPECT_EQ(delivery.code, BridgeDiscoveryReturnCode::SUCCESS);
    EXPECT_TRUE(delivery.results.empty());
}

TEST(DiscoveryInNamespace, SearchWithEveryMethodGivesOneResultPerBridge) {
    if (!NamespaceRig::in_client_namespace()) {
        NamespaceRig rig(NamespaceRig::Cloud{{NetworkNamespacePair::bridge_ip}});
        rig.run_test_in_client();
        return;
    }
    Sdk::set_bridge_discovery_url(NamespaceRig::cloud_url().c_str());
    BridgeDiscoveryNupnpTask::set_trusted_certificates({read_file(NamespaceRig::cloud_root_file())});
    using Option = IBridgeDiscovery::Option;
    support::ProviderOverride<BridgeDiscoveryMethodFactory> shorter(
        [](Option option) -> std::unique_ptr<IBridgeDiscoveryMethod> {
            if (option == Option::MDNS) return std::make_unique<BridgeDiscoveryMDNS>(std::chrono::duration<double>(1.5));
            if (option == Option::UPNP) return std::make_unique<BridgeDiscoveryUpnp>(short_listening);
            return create_bridge_discovery_method(option);
        });
    Deliveries<IBridgeDiscovery::ReturnCode> deliveries;
    BridgeDiscovery discovery;
    discovery.search(Option::MDNS | Option::UPNP | Option::IPSCAN | Option::NUPNP,
                     [&](std::vector<std::shared_ptr<BridgeDiscoveryResult>> results, IBridgeDiscovery::ReturnCode code) {
                         deliveries.add(results, code);
                     });
    ASSERT_TRUE(deliveries.wait_for(1, std::chrono::seconds(60)));
    const auto delivery = deliveries.snapshot().front();
    EXPECT_EQ(delivery.code, IBridgeDiscovery::ReturnCode::SUCCESS);
    ASSERT_EQ(delivery.results.size(), 1u);
    EXPECT_STREQ(delivery.results.front()->get_unique_id(), NamespaceRig::bridge_id);
    EXPECT_STREQ(delivery.results.front()->get_ip(), NetworkNamespacePair::bridge_ip);
}

// A stop ends each method's search at once with one stopped report, whatever it was doing;
// destroying the method afterwards waits for nothing that could reach it again.
TEST(DiscoveryInNamespace, StopEndsEachMethodWithOneStoppedReport) {
    if (!NamespaceRig::in_client_namespace()) {
        NamespaceRig rig;
        rig.run_test_in_client();
        return;
    }
    std::vector<std::unique_ptr<IBridgeDiscoveryMethod>> methods;
    methods.push_back(std::make_unique<BridgeDiscoveryMDNS>());
    methods.push_back(std::make_unique<BridgeDiscoveryUpnp>());
    methods.push_back(std::make_unique<BridgeDiscoveryIpscan>());
    for (auto& method : methods) {
        auto callback = std::make_shared<RecordingCallback>();
        method->search(callback);
        EXPECT_TRUE(method->is_searching());
        method->stop();
        ASSERT_TRUE(callback->deliveries.wait_for(1, std::chrono::seconds(5)));
        method.reset();
        flush_dispatcher();
        const auto deliveries = callback->deliveries.snapshot();
        ASSERT_EQ(deliveries.size(), 1u) << static_cast<int>(deliveries.back().code);
        EXPECT_EQ(deliveries.front().code, BridgeDiscoveryReturnCode::STOPPED);
        EXPECT_TRUE(deliveries.front().results.empty());
        EXPECT_EQ(deliveries.front().thread_name, "dispatcher-1");
    }
}

// The responder reports the bridge's records as added and, once the simulator says goodbye,
// as removed.
struct BrowseLog {
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::pair<std::string, std::uint32_t>> replies;  // instance, flags

    static void on_reply(DNSServiceRef, std::uint32_t flags, std::uint32_t, std::int32_t, const char* instance,
                         const char*, const char*, void* context) {
        auto* log = static_cast<BrowseLog*>(context);
        std::lock_guard<std::mutex> lock(log->mutex);
        log->replies.emplace_back(instance, flags);
        log->changed.notify_all();
    }

    bool wait_for_flags(std::uint32_t flags) {
        std::unique_lock<std::mutex> lock(mutex);
        return changed.wait_for(lock, std::chrono::seconds(10), [&] {
            for (const auto& reply : replies) {
                if (reply.second == flags) return true;
            }
            return false;
        });
    }
};

TEST(DiscoveryInNamespace, MdnsGoodbyeReportsTheInstanceRemoved) {
    if (!NamespaceRig::in_client_namespace()) {
        NamespaceRig rig;
        rig.run_test_in_client();
        return;
    }
    MDNSResponder responder;
    BrowseLog log;
    DNSServiceRef reference = nullptr;
    ASSERT_EQ(responder.browse(&reference, 0, 0, "_qir._tcp", "", &BrowseLog::on_reply, &log), 0);
    std::atomic<bool> polling{true};
    std::thread poller([&] {
        while (polling) responder.process(std::chrono::milliseconds(100));
    });
    EXPECT_TRUE(log.wait_for_flags(kDNSServiceFlagsAdd));
    ::kill(NamespaceRig::simulator_pid(), SIGTERM);
    EXPECT_TRUE(log.wait_for_flags(kDNSServiceFlagsRemoved));
    polling = false;
    poller.join();
    responder.release(reference);
    std::lock_guard<std::mutex> lock(log.mutex);
    ASSERT_FALSE(log.replies.empty());
    EXPECT_EQ(log.replies.front().first, "Qir Bridge - 123456");
}

// What a resolve and a probe question of the same instance reported.
struct ResolveLog {
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::pair<std::string, std::uint16_t>> resolved;  // host, port
    int txt_answers = 0;

    static void on_resolve(DNSServiceRef, std::uint32_t, std::uint32_t, std::int32_t, const char*, const char* host,
                           std::uint16_t port, std::uint16_t, const unsigned char*, void* context) {
        auto* log = static_cast<ResolveLog*>(context);
        std::lock_guard<std::mutex> lock(log->mutex);
        log->resolved.emplace_back(host, ntohs(port));
        log->changed.notify_all();
    }
    static void on_txt(DNSServiceRef, std::uint32_t flags, std::uint32_t, std::int32_t, const char*, std::uint16_t,
                       std::uint16_t, std::uint16_t, const void*, std::uint32_t, void* context) {
        auto* log = static_cast<ResolveLog*>(context);
        std::lock_guard<std::mutex> lock(log->mutex);
        log->txt_answers += (flags & kDNSServiceFlagsAdd) != 0;
        log->changed.notify_all();
    }
    template <typename Condition>
    bool wait(Condition condition) {
        std::unique_lock<std::mutex> lock(mutex);
        return changed.wait_for(lock, std::chrono::seconds(10), [&] { return condition(*this); });
    }
};

// A resolve reports once both the SRV and the TXT record are known, whichever came first, and
// names the SRV record's host and port.
TEST(DiscoveryInNamespace, MdnsResolveWaitsForTheServiceRecord) {
    if (!NamespaceRig::in_client_namespace()) {
        NamespaceRig rig;
        rig.run_test_in_client();
        return;
    }
    MDNSResponder responder;
    responder.process(std::chrono::milliseconds(1));  // opens the querier's socket on eth0
    // A responder of the test's own on the same link (the multicast loop delivers its answers).
    DatagramSocket peer;
    ASSERT_TRUE(peer.open("0.0.0.0", 5353, true));
    ASSERT_TRUE(peer.join_group("224.0.0.251", NetworkNamespacePair::client_ip));

    ResolveLog log;
    DNSServiceRef resolve = nullptr;
    DNSServiceRef probe = nullptr;
    ASSERT_EQ(responder.resolve(&resolve, 0, 0, "Lamp", "_test._tcp", "local.", &ResolveLog::on_resolve, &log), 0);
    ASSERT_EQ(responder.query_record(&probe, 0, 0, "Lamp._test._tcp.local.", dns::type_txt, dns::class_in,
                                     &ResolveLog::on_txt, &log),
              0);
    std::atomic<bool> polling{true};
    std::thread poller([&] {
        while (polling) responder.process(std::chrono::milliseconds(50));
    });
    const dns::Name instance{"Lamp", "_test", "_tcp", "local"};
    dns::Record txt{instance, dns::type_txt, dns::class_in, 120, std::string("\x05id=42", 6), {}, 0};
    dns::Record srv{instance, dns::type_srv, dns::class_in, 120, dns::srv_rdata(8080, {"lamp-host", "local"}), {}, 0};
    peer.send_to(dns::build_response({txt}, {}), "224.0.0.251", 5353);
    EXPECT_TRUE(log.wait([](ResolveLog& seen) { return seen.txt_answers == 1; }));
    {
        std::lock_guard<std::mutex> lock(log.mutex);
        EXPECT_TRUE(log.resolved.empty());
    }
    peer.send_to(dns::build_response({srv}, {}), "224.0.0.251", 5353);
    EXPECT_TRUE(log.wait([](ResolveLog& seen) { return !seen.resolved.empty(); }));
    polling = false;
    poller.join();
    responder.release(resolve);
    responder.release(probe);
    std::lock_guard<std::mutex> lock(log.mutex);
    ASSERT_EQ(log.resolved.size(), 1u);
    EXPECT_EQ(log.resolved.front(), std::make_pair(std::string("lamp-host.local."), std::uint16_t{8080}));
}

}  // namespace
}  // namespace qirsdk::test
