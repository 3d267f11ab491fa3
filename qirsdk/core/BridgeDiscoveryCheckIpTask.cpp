#include "qirsdk/core/BridgeDiscoveryCheckIpTask.h"

#include "qirsdk/core/BridgeDiscoveryConstants.h"
#include "qirsdk/core/BridgeDiscoveryMethodUtil.h"
#include "qirsdk/core/CandidateAddress.h"
#include "qirsdk/core/Sdk.h"
#include "support/helpers/StringHelpers.h"
#include "support/http/HttpRequestTask.h"
#include "support/log/Log.h"

namespace qirsdk {

namespace {

support::HttpRequestTask::Options verification_options() {
    support::HttpRequestTask::Options options;
    options.connect_timeout = 2;
    options.receive_timeout = 2;
    options.request_timeout = 15;
    options.use_proxy = Sdk::is_proxy_set();
    options.proxy_address = Sdk::get_proxy_address();
    options.proxy_port = Sdk::get_proxy_port();
    // The probe carries no credential; whatever answers is only listed, and later contact with
    // the bridge verifies its certificate.
    options.ssl_verification_enabled = false;
    // A bridge's public configuration is well under a kilobyte, and with verification off a
    // reply must not steer the probe to another host.
    options.max_body_size = BridgeDiscoveryCheckIpTask::max_body_size;
    options.follow_redirects = false;
    return options;
}

}  // namespace

BridgeDiscoveryCheckIpTask::BridgeDiscoveryCheckIpTask(const std::shared_ptr<BridgeDiscoveryResult>& candidate)
    : candidate(candidate) {}

std::string BridgeDiscoveryCheckIpTask::host_text(const std::string& ip) {
    const auto pieces = support::split(ip, ':');
    if (pieces.size() >= 2) {
        return pieces[0] + ":" + pieces[1];
    }
    return ip;
}

void BridgeDiscoveryCheckIpTask::execute(std::function<void()> done) {
    const std::string host = host_text(candidate->get_ip());
    if (!is_ipv4_candidate_address(host)) {
        support::log::Log::instance << support::log::Component::Core << support::log::Level::Warning
                                    << "BridgeDiscoveryCheckIpTask: not an IPv4 address, not checked: " << host
                                    << support::log::endl;
        mark_unreachable();
        done();
        return;
    }
    const auto options = verification_options();
    auto request = create_job<support::HttpRequestTask>("https://" + host + BRIDGE_CONFIG_PATH, &options);
    request->run([this, done](support::HttpRequestTask* finished) {
        handle_response(finished->get_error(), finished->get_response());
        done();
    });
}

void BridgeDiscoveryCheckIpTask::handle_response(const support::HttpRequestError* error,
                                                 const support::IHttpResponse* response) {
    if (error != nullptr && response != nullptr && error->get_code() != support::HttpRequestError::SUCCESS) {
        mark_unreachable();
        return;
    }
    if (response != nullptr) {
        result = BridgeDiscoveryMethodUtil::parse_bridge_config_result(candidate, response->get_body());
    }
}

void BridgeDiscoveryCheckIpTask::mark_unreachable() {
    result.ip = candidate->get_ip();
    result.reachable = false;
    result.is_bridge = false;
}

}  // namespace qirsdk
