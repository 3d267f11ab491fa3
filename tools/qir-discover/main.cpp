// qir-discover: runs one bridge search and prints every verified bridge and the result code.
//
//   qir-discover --ip 127.0.0.1:8443 [--ip ADDRESS]... [--method mdns|ipscan|upnp|nupnp]...
//                [--timeout SECONDS] [--verbose]
//
// Addresses given with --ip are verified as the address-list method, which takes the place of
// the subnet scan. Each --method adds a discovery method; with neither, the default search runs.
// Exit code: 0 when the search ended with code 0, 1 otherwise, 2 for a usage error.

#include "CandidateListMethod.h"
#include "qirsdk/core/BridgeDiscovery.h"
#include "qirsdk/core/BridgeDiscoveryMethodFactory.h"
#include "support/execution/ProviderOverride.h"
#include "support/log/Log.h"

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace {

using qirsdk::IBridgeDiscovery;

struct Arguments {
    std::vector<std::string> ips;
    IBridgeDiscovery::Options options;
    bool any_method = false;
    int timeout_seconds = 60;
    bool verbose = false;
};

void usage(FILE* out) {
    std::fprintf(out,
                 "Usage: qir-discover [--ip ADDRESS]... [--method mdns|ipscan|upnp|nupnp]... [--timeout SECONDS] "
                 "[--verbose]\n"
                 "Runs one bridge search and prints each verified bridge (id, address, model, API version) and the\n"
                 "result code. ADDRESS is an IPv4 address with an optional port (127.0.0.1:8443).\n");
}

std::optional<Arguments> parse(int argc, char** argv) {
    static const std::map<std::string, IBridgeDiscovery::Option> methods = {
        {"mdns", IBridgeDiscovery::Option::MDNS},
        {"ipscan", IBridgeDiscovery::Option::IPSCAN},
        {"upnp", IBridgeDiscovery::Option::UPNP},
        {"nupnp", IBridgeDiscovery::Option::NUPNP},
    };
    Arguments arguments;
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        const bool has_value = i + 1 < argc;
        if (option == "--ip" && has_value) {
            arguments.ips.emplace_back(argv[++i]);
            arguments.options.add(IBridgeDiscovery::Option::IPSCAN);
            arguments.any_method = true;
        } else if (option == "--method" && has_value && methods.count(argv[i + 1]) != 0) {
            arguments.options.add(methods.at(argv[++i]));
            arguments.any_method = true;
        } else if (option == "--timeout" && has_value && std::atoi(argv[i + 1]) > 0) {
            arguments.timeout_seconds = std::atoi(argv[++i]);
        } else if (option == "--verbose") {
            arguments.verbose = true;
        } else {
            return std::nullopt;
        }
    }
    if (!arguments.any_method) {
        arguments.options = qirsdk::BridgeDiscovery::default_options();
    }
    return arguments;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        usage(stdout);
        return 0;
    }
    const auto arguments = parse(argc, argv);
    if (!arguments) {
        usage(stderr);
        return 2;
    }
    if (arguments->verbose) {
        support::log::Log::instance.configure_console(4, support::log::all_components);
    }

    const std::vector<std::string> ips = arguments->ips;
    support::ProviderOverride<qirsdk::BridgeDiscoveryMethodFactory> factory(
        [ips](IBridgeDiscovery::Option option) -> std::unique_ptr<qirsdk::IBridgeDiscoveryMethod> {
            if (option == IBridgeDiscovery::Option::IPSCAN && !ips.empty()) {
                return std::make_unique<qirdiscover::CandidateListMethod>(ips);
            }
            return qirsdk::create_bridge_discovery_method(option);
        });

    std::mutex mutex;
    std::condition_variable finished;
    std::optional<int> code;
    std::vector<std::shared_ptr<qirsdk::BridgeDiscoveryResult>> bridges;
    auto on_result = [&](std::vector<std::shared_ptr<qirsdk::BridgeDiscoveryResult>> results,
                         IBridgeDiscovery::ReturnCode result_code) {
        std::lock_guard<std::mutex> lock(mutex);
        if (!code) {
            bridges = std::move(results);
            code = static_cast<int>(result_code);
            finished.notify_all();
        }
    };

    qirsdk::BridgeDiscovery discovery;
    discovery.search(arguments->options, on_result);
    {
        std::unique_lock<std::mutex> lock(mutex);
        if (!finished.wait_for(lock, std::chrono::seconds(arguments->timeout_seconds), [&] { return code.has_value(); })) {
            lock.unlock();
            discovery.stop();
            lock.lock();
            finished.wait(lock, [&] { return code.has_value(); });
        }
    }

    std::lock_guard<std::mutex> lock(mutex);
    for (const auto& bridge : bridges) {
        std::printf("bridge id %s address %s model %s api %s\n", bridge->get_unique_id(), bridge->get_ip(),
                    bridge->get_model_id(), bridge->get_api_version());
    }
    std::printf("result code %d (%zu bridges)\n", *code, bridges.size());
    return *code == 0 ? 0 : 1;
}
