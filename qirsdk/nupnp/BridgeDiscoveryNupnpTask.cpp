#include "qirsdk/nupnp/BridgeDiscoveryNupnpTask.h"

#include "qirsdk/core/BridgeDiscoveryCheckIpArrayTask.h"
#include "qirsdk/core/CandidateAddress.h"
#include "qirsdk/core/Sdk.h"
#include "qirsdk/nupnp/NupnpRequestTask.h"
#include "support/json/JSONReader.h"
#include "support/log/Log.h"

#include <algorithm>
#include <mutex>

namespace qirsdk {

namespace {

using support::log::Component;
using support::log::Level;
using support::log::Log;

std::mutex trust_mutex;
std::vector<std::string>& trusted_certificates() {
    static std::vector<std::string> certificates;
    return certificates;
}

constexpr std::size_t max_logged_skips = 8;

void log_error(const std::string& text) {
    Log::instance << Component::Core << Level::Error << text << support::log::endl;
}

}  // namespace

BridgeDiscoveryNupnpTask::BridgeDiscoveryNupnpTask(const std::string& url) : url(url) {}

void BridgeDiscoveryNupnpTask::set_trusted_certificates(const std::vector<std::string>& certificates) {
    std::lock_guard<std::mutex> lock(trust_mutex);
    trusted_certificates() = certificates;
}

std::vector<std::string> BridgeDiscoveryNupnpTask::get_trusted_certificates() {
    std::lock_guard<std::mutex> lock(trust_mutex);
    return trusted_certificates();
}

const support::HttpRequestTask::Options* BridgeDiscoveryNupnpTask::get_nupnp_request_options() {
    static support::HttpRequestTask::Options options;
    options.connect_timeout = 8;
    options.receive_timeout = 8;
    options.request_timeout = 15;
    options.use_proxy = Sdk::is_proxy_set();
    options.proxy_address = Sdk::get_proxy_address();
    options.proxy_port = Sdk::get_proxy_port();
    options.ssl_verification_enabled = true;
    options.max_body_size = max_body_size;
    options.follow_redirects = false;
    return &options;
}

void BridgeDiscoveryNupnpTask::execute(std::function<void()> done) {
    auto request = create_job<NupnpRequestTask>(url, get_nupnp_request_options(), get_trusted_certificates());
    request->run([this, done](NupnpRequestTask* finished) {
        const Results candidates = parse_nupnp_response(finished->get_error(), finished->get_response());
        for (const auto& candidate : candidates) {
            Log::instance << Component::Core << Level::Debug
                          << "BridgeDiscovery: submitting IP check for: " << candidate->get_unique_id()
                          << ", ip: " << candidate->get_ip() << support::log::endl;
        }
        auto check =
            create_job<BridgeDiscoveryCheckIpArrayTask>(candidates, BridgeDiscoveryCheckIpArrayTask::ResultCallback());
        check->run([this, done](BridgeDiscoveryCheckIpArrayTask* verified) {
            for (const auto& found : verified->get_result()) {
                results.push_back(std::make_shared<BridgeDiscoveryResult>(found.unique_id, found.ip, found.api_version,
                                                                          found.model_id, found.name, found.sw_version,
                                                                          found.factory_new));
            }
            done();
        });
    });
}

BridgeDiscoveryNupnpTask::Results BridgeDiscoveryNupnpTask::parse_nupnp_response(
    const support::HttpRequestError* error, const support::IHttpResponse* response) {
    Results candidates;
    if (error == nullptr || response == nullptr || error->get_code() != support::HttpRequestError::SUCCESS) {
        log_error("BridgeDiscoveryNupnpTask: http request failed");
        return candidates;
    }
    const auto addresses = candidate_addresses(response->get_body());
    if (!addresses) {
        Log::instance << Component::Core << Level::Error << "BridgeDiscoveryNupnpTask: invalid json, got http status "
                      << static_cast<unsigned>(response->get_status_code()) << support::log::endl;
        return candidates;
    }
    for (const auto& ip : *addresses) {
        candidates.push_back(std::make_shared<BridgeDiscoveryResult>("", ip, "", "", "", "", false));
    }
    return candidates;
}

std::optional<std::vector<std::string>> BridgeDiscoveryNupnpTask::candidate_addresses(std::string_view body) {
    const support::JSONParseResult parsed = support::JSONReader::parse(body);
    if (!parsed.ok) {
        return std::nullopt;
    }
    std::vector<std::string> addresses;
    std::size_t skipped = 0;
    // Each skipped entry is named up to a few; a reply of thousands gets one line for the rest.
    auto skip = [&skipped](const std::string& why) {
        if (++skipped <= max_logged_skips) {
            log_error(why);
        }
    };
    for (const auto& child : parsed.node) {
        if (addresses.size() >= max_candidates) {
            Log::instance << Component::Core << Level::Warning
                          << "BridgeDiscoveryNupnpTask: candidate limit reached; entries in the reply: "
                          << static_cast<unsigned long>(parsed.node.size()) << support::log::endl;
            break;
        }
        const auto* address = child.is_object() ? child.find("internalipaddress") : nullptr;
        if (address == nullptr) {
            skip("BridgeDiscoveryNupnpTask: missing internalipaddress node");
            continue;
        }
        const std::string ip = address->as_string();
        // The address becomes the host of a request: only a plain IPv4 address of a host may.
        if (ip.find(':') != std::string::npos || !is_ipv4_candidate_address(ip)) {
            skip("BridgeDiscoveryNupnpTask: internalipaddress is not an IPv4 address, skipped: " + ip.substr(0, 64));
            continue;
        }
        if (std::find(addresses.begin(), addresses.end(), ip) == addresses.end()) {
            addresses.push_back(ip);
        }
    }
    if (skipped > max_logged_skips) {
        Log::instance << Component::Core << Level::Error << "BridgeDiscoveryNupnpTask: more entries skipped: "
                      << static_cast<unsigned long>(skipped - max_logged_skips) << support::log::endl;
    }
    return addresses;
}

}  // namespace qirsdk
