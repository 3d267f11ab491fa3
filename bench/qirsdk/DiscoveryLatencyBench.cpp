// Time from the start of a search to the first verified bridge, per discovery method, against
// the bridge simulator in a network namespace pair of the benchmark's own. The binary sets the
// network up, then runs itself again in the client namespace, where the benchmarks run.

#include "qirsdk/discovery/NamespaceRig.h"

#include "qirsdk/core/BridgeDiscoveryCheckIpArrayTask.h"
#include "qirsdk/core/BridgeDiscoveryConstants.h"
#include "qirsdk/core/BridgeDiscoveryMethodUtil.h"
#include "qirsdk/core/Sdk.h"
#include "qirsdk/ipscan/BridgeDiscoveryIpscan.h"
#include "qirsdk/mdns/MDNSResponder.h"
#include "qirsdk/mdns/QirMDNSService.h"
#include "qirsdk/multicast/DatagramSocket.h"
#include "qirsdk/nupnp/BridgeDiscoveryNupnp.h"
#include "qirsdk/upnp/BridgeDiscoveryUpnpTask.h"
#include "support/jobs/Job.h"

#include <benchmark/benchmark.h>

#include <condition_variable>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <thread>

namespace {

using corvane::test::NamespaceRig;

// Verifies the candidates as every method does; true when a bridge answered.
bool verify(const std::vector<std::shared_ptr<qirsdk::BridgeDiscoveryResult>>& candidates) {
    auto job = support::create_job<qirsdk::BridgeDiscoveryCheckIpArrayTask>(
        candidates, qirsdk::BridgeDiscoveryCheckIpArrayTask::ResultCallback());
    job->run([](qirsdk::BridgeDiscoveryCheckIpArrayTask*) {});
    return !job->get()->get_result().empty();
}

// mDNS: a browsing service over a fresh querier (no cached answers), until it knows the
// bridge's address, then the verification of that address.
void MdnsFirstVerifiedBridge(benchmark::State& state) {
    for (auto _ : state) {
        auto responder = std::make_shared<qirsdk::MDNSResponder>();
        auto queue = std::make_shared<support::OperationalQueue>();
        qirsdk::QirMDNSService service(queue, std::chrono::milliseconds(50), responder);
        std::string ip;
        while (ip.empty()) {
            for (const auto& [host, info] : service.get_found_hosts()) ip = info.ip;
            if (ip.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        if (!verify({std::make_shared<qirsdk::BridgeDiscoveryResult>(ip)})) state.SkipWithError("not verified");
    }
}

// SSDP: the search request, the first reply that names its sender, and its verification.
void SsdpFirstVerifiedBridge(benchmark::State& state) {
    const auto chosen = qirsdk::BridgeDiscoveryMethodUtil::get_network_interface();
    for (auto _ : state) {
        qirsdk::DatagramSocket socket;
        socket.open(chosen->get_ip(), 0, true);
        socket.set_multicast_interface(chosen->get_ip());
        socket.send_to(qirsdk::UPNP_SEARCH_MESSAGE, qirsdk::UPNP_MULTICAST_ADDRESS, qirsdk::UPNP_PORT);
        std::vector<std::shared_ptr<qirsdk::BridgeDiscoveryResult>> candidates;
        while (candidates.empty()) {
            qirsdk::DatagramSocket::Datagram reply;
            if (socket.receive(reply, qirsdk::BridgeDiscoveryUpnpTask::max_reply_size, std::chrono::seconds(2)) !=
                qirsdk::DatagramSocket::ReceiveStatus::received) {
                state.SkipWithError("no reply");
                break;
            }
            candidates = qirsdk::BridgeDiscoveryUpnpTask::candidates_from_reply(
                reply.data, qirsdk::DatagramSocket::address_text(reply.sender));
        }
        if (!candidates.empty() && !verify(candidates)) state.SkipWithError("not verified");
    }
}

// A whole search of a method that verifies only at its end (the subnet scan, the cloud).
template <typename Method>
void MethodSearch(benchmark::State& state) {
    class Waiter : public qirsdk::IBridgeDiscoveryCallback {
    public:
        void on_search_result(const std::vector<std::shared_ptr<qirsdk::BridgeDiscoveryResult>>& results,
                              qirsdk::BridgeDiscoveryReturnCode) override {
            std::lock_guard<std::mutex> lock(mutex);
            found = results.size();
            done = true;
            changed.notify_all();
        }
        std::size_t wait() {
            std::unique_lock<std::mutex> lock(mutex);
            changed.wait(lock, [this] { return done; });
            return found;
        }

    private:
        std::mutex mutex;
        std::condition_variable changed;
        bool done = false;
        std::size_t found = 0;
    };
    for (auto _ : state) {
        auto waiter = std::make_shared<Waiter>();
        Method method;
        method.search(waiter);
        if (waiter->wait() == 0) state.SkipWithError("no bridge");
    }
}

void IpscanFirstVerifiedBridge(benchmark::State& state) {
    MethodSearch<qirsdk::BridgeDiscoveryIpscan>(state);
}

void NupnpFirstVerifiedBridge(benchmark::State& state) {
    std::ifstream root(NamespaceRig::cloud_root_file());
    std::stringstream text;
    text << root.rdbuf();
    qirsdk::Sdk::set_bridge_discovery_url(NamespaceRig::cloud_url().c_str());
    qirsdk::BridgeDiscoveryNupnpTask::set_trusted_certificates({text.str()});
    MethodSearch<qirsdk::BridgeDiscoveryNupnp>(state);
}

BENCHMARK(MdnsFirstVerifiedBridge)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);
BENCHMARK(SsdpFirstVerifiedBridge)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);
BENCHMARK(IpscanFirstVerifiedBridge)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(NupnpFirstVerifiedBridge)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

}  // namespace

int main(int argc, char** argv) {
    if (!NamespaceRig::in_client_namespace()) {
        NamespaceRig rig(NamespaceRig::Cloud{{corvane::test::NetworkNamespacePair::bridge_ip}});
        std::vector<std::string> again;
        char self[4096] = {0};
        const auto length = ::readlink("/proc/self/exe", self, sizeof(self) - 1);
        again.emplace_back(self, length > 0 ? static_cast<std::size_t>(length) : 0);
        for (int i = 1; i < argc; ++i) again.emplace_back(argv[i]);
        const auto result = rig.run_in_client(again, std::chrono::minutes(5));
        std::fputs(result.output.c_str(), stdout);
        return result.exit_code;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
