// qir-discover: runs one bridge search and prints every verified bridge and the result code.
//
//   qir-discover [--ip ADDRESS]... [--method mdns|ipscan|upnp|nupnp]... [--listen SECONDS]
//                [--discovery-url URL] [--discovery-ca FILE] [--timeout SECONDS] [--verbose]
//
// Addresses given with --ip are verified as the address-list method, which takes the place of
// the subnet scan. Each --method adds a discovery method; with neither, the default search runs
// (mDNS, then the cloud discovery service). Arguments are checked before any traffic.
// Exit code: 0 when the search ended with code 0, 1 otherwise, 2 for a usage error.

#include "CandidateListMethod.h"
#include "qirsdk/core/BridgeDiscovery.h"
#include "qirsdk/core/BridgeDiscoveryMethodFactory.h"
#include "qirsdk/core/CandidateAddress.h"
#include "qirsdk/core/Sdk.h"
#include "qirsdk/mdns/BridgeDiscoveryMDNS.h"
#include "qirsdk/nupnp/BridgeDiscoveryNupnpTask.h"
#include "qirsdk/upnp/BridgeDiscoveryUpnp.h"
#include "support/execution/ProviderOverride.h"
#include "support/http/CertificateText.h"
#include "support/log/Log.h"

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

using qirsdk::IBridgeDiscovery;

struct Arguments {
    std::vector<std::string> ips;
    IBridgeDiscovery::Options options;
    bool any_method = false;
    int timeout_seconds = 60;
    std::optional<int> listen_seconds;
    std::string discovery_url;
    std::string discovery_ca;
    bool verbose = false;
};

constexpr std::size_t max_argument_length = 1024;

// A whole number from 1 to `maximum`, digits only.
std::optional<int> parse_seconds(const std::string& text, int maximum) {
    if (text.empty() || text.size() > 4 || text.find_first_not_of("0123456789") != std::string::npos) {
        return std::nullopt;
    }
    const int value = std::stoi(text);
    if (value < 1 || value > maximum) {
        return std::nullopt;
    }
    return value;
}

std::optional<std::string> read_text_file(const std::string& path) {
    std::ifstream file(path);
    if (!file) {
        return std::nullopt;
    }
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

void usage(FILE* out) {
    std::fprintf(
        out,
        "Usage: qir-discover [--ip ADDRESS]... [--method mdns|ipscan|upnp|nupnp]... [--listen SECONDS]\n"
        "                    [--discovery-url URL] [--discovery-ca FILE] [--timeout SECONDS] [--verbose]\n"
        "Runs one bridge search and prints each verified bridge (id, address, model, API version), the\n"
        "result code and the time the search took. Without --ip and --method the default search runs\n"
        "(mDNS, then the cloud discovery service).\n"
        "  --ip ADDRESS        verify this IPv4 address (optional :PORT) instead of scanning the subnet\n"
        "  --method NAME       add a discovery method: mdns, ipscan (subnet scan), upnp (SSDP), nupnp (cloud)\n"
        "  --listen SECONDS    how long mDNS browses and SSDP listens (1-60; default 8)\n"
        "  --discovery-url URL the cloud discovery service (https://...)\n"
        "  --discovery-ca FILE PEM roots the service's certificate must chain to\n"
        "  --timeout SECONDS   stop the search after this long (1-3600; default 60)\n");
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
        const std::string value = has_value ? argv[i + 1] : std::string();
        if (option == "--verbose") {
            arguments.verbose = true;
            continue;
        }
        if (!has_value || value.empty() || value.size() > max_argument_length) {
            return std::nullopt;
        }
        ++i;
        if (option == "--ip") {
            if (!qirsdk::is_ipv4_candidate_address(value)) {
                return std::nullopt;
            }
            arguments.ips.push_back(value);
            arguments.options.add(IBridgeDiscovery::Option::IPSCAN);
            arguments.any_method = true;
        } else if (option == "--method" && methods.count(value) != 0) {
            arguments.options.add(methods.at(value));
            arguments.any_method = true;
        } else if (option == "--timeout" && parse_seconds(value, 3600)) {
            arguments.timeout_seconds = *parse_seconds(value, 3600);
        } else if (option == "--listen" && parse_seconds(value, 60)) {
            arguments.listen_seconds = parse_seconds(value, 60);
        } else if (option == "--discovery-url" && value.rfind("https://", 0) == 0 &&
                   value.find_first_of(" \t\r\n") == std::string::npos) {
            arguments.discovery_url = value;
        } else if (option == "--discovery-ca") {
            arguments.discovery_ca = value;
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

    if (!arguments->discovery_ca.empty()) {
        const auto text = read_text_file(arguments->discovery_ca);
        const std::vector<std::string> roots =
            text ? support::pem_certificate_blocks(*text) : std::vector<std::string>();
        if (roots.empty()) {
            std::fprintf(stderr, "qir-discover: %s holds no PEM certificate\n", arguments->discovery_ca.c_str());
            return 2;
        }
        qirsdk::BridgeDiscoveryNupnpTask::set_trusted_certificates(roots);
    }
    if (!arguments->discovery_url.empty()) {
        qirsdk::Sdk::set_bridge_discovery_url(arguments->discovery_url.c_str());
    }

    const std::vector<std::string> ips = arguments->ips;
    const std::optional<int> listen_seconds = arguments->listen_seconds;
    support::ProviderOverride<qirsdk::BridgeDiscoveryMethodFactory> factory(
        [ips, listen_seconds](IBridgeDiscovery::Option option) -> std::unique_ptr<qirsdk::IBridgeDiscoveryMethod> {
            if (option == IBridgeDiscovery::Option::IPSCAN && !ips.empty()) {
                return std::make_unique<qirdiscover::CandidateListMethod>(ips);
            }
            if (listen_seconds && option == IBridgeDiscovery::Option::MDNS) {
                return std::make_unique<qirsdk::BridgeDiscoveryMDNS>(std::chrono::duration<double>(*listen_seconds));
            }
            if (listen_seconds && option == IBridgeDiscovery::Option::UPNP) {
                return std::make_unique<qirsdk::BridgeDiscoveryUpnp>(std::chrono::seconds(*listen_seconds));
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

    const auto started = std::chrono::steady_clock::now();
    qirsdk::BridgeDiscovery discovery;
    discovery.search(arguments->options, on_result);
    {
        std::unique_lock<std::mutex> lock(mutex);
        if (!finished.wait_for(lock, std::chrono::seconds(arguments->timeout_seconds),
                               [&] { return code.has_value(); })) {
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
    const auto took =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started).count();
    std::printf("result code %d (%zu bridges) after %lld ms\n", *code, bridges.size(), static_cast<long long>(took));
    return *code == 0 ? 0 : 1;
}
