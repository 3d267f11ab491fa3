#include "qirsdk/core/BridgeDiscoveryMethodUtil.h"

#include "support/helpers/StringHelpers.h"
#include "support/json/JSONNode.h"
#include "support/json/JSONReader.h"
#include "support/log/Log.h"
#include "support/network/InterfaceClassifier.h"
#include "support/network/NetworkDelegate.h"
#include "support/network/NetworkInterfaces.h"

#include <algorithm>

namespace qirsdk {

namespace {

using support::log::Component;
using support::log::Level;
using support::log::Log;

bool qualifies(const support::NetworkInterface& record) {
    // The platform's rule for a real wired or Wi-Fi interface stands in for a name pattern.
    return record.get_inet_type() == support::IPV4 && !record.is_loopback() && record.is_up() &&
           support::InterfaceClassifier::is_candidate(record.get_name(), record.get_type());
}

}  // namespace

std::unique_ptr<support::NetworkInterface> BridgeDiscoveryMethodUtil::get_network_interface() {
    Log::instance << Component::Core << Level::Debug << "BridgeDiscoveryMethodUtil: get network interfaces"
                  << support::log::endl;
    const auto interfaces = support::get_network_interfaces();
    Log::instance << Component::Core << Level::Debug
                  << "BridgeDiscoveryMethodUtil: network interfaces retrieved; check results" << support::log::endl;

    const auto ordered = support::sort_connected_wifi_first(interfaces);
    for (const auto& record : ordered) {
        Log::instance << Component::Core << Level::Debug << "BridgeDiscoveryMethodUtil: ip: " << record.get_ip()
                      << ", name: " << record.get_name() << " isWifi "
                      << (record.get_type() == support::WIFI ? "1" : "0") << " isConnected "
                      << (record.is_connected() ? "1" : "0") << support::log::endl;
    }

    const support::NetworkInterface* choice = nullptr;
    for (const auto& record : ordered) {
        if (!qualifies(record)) {
            continue;
        }
        if (choice == nullptr) {
            choice = &record;
        } else if (record.is_private()) {
            choice = &record;
        }
        if (choice->is_private()) {
            break;
        }
    }
    return choice ? std::make_unique<support::NetworkInterface>(*choice) : nullptr;
}

std::vector<std::string> BridgeDiscoveryMethodUtil::get_subnet_ips(const std::vector<std::string>& ips) {
    std::vector<std::string> subnet;
    for (const auto& ip : ips) {
        const auto dot = ip.rfind('.');
        if (dot == std::string::npos) {
            continue;
        }
        const std::string prefix = ip.substr(0, dot + 1);
        for (int host = 1; host <= 254; ++host) {
            subnet.push_back(prefix + std::to_string(host));
        }
    }
    return subnet;
}

std::string BridgeDiscoveryMethodUtil::bridge_id_from_mac(const std::string& mac) {
    std::string id = mac;
    id.erase(std::remove(id.begin(), id.end(), ':'), id.end());
    if (id.size() != 12) {
        return id;
    }
    id = support::to_upper(id);
    id.insert(6, "FFFE");
    return id;
}

BridgeDiscoveryIpCheckResult BridgeDiscoveryMethodUtil::parse_bridge_config_result(
    const std::shared_ptr<BridgeDiscoveryResult>& candidate, const std::string& body) {
    BridgeDiscoveryIpCheckResult result;
    result.ip = candidate->get_ip();
    result.unique_id = candidate->get_unique_id();
    result.api_version = candidate->get_api_version();
    result.model_id = candidate->get_model_id();
    result.factory_new = candidate->is_factory_new();
    result.reachable = true;

    Log::instance << Component::Network << Level::Debug
                  << "BridgeDiscoveryMethodUtil: parse_bridge_config_result: parsing response -> ip: " << result.ip
                  << ", body: " << body << support::log::endl;
    if (body.empty()) {
        return result;
    }
    const auto parsed = support::JSONReader::parse(body);
    if (!parsed.ok) {
        Log::instance << Component::Core << Level::Error
                      << "BridgeDiscoveryMethodUtil: parse_bridge_config_result: invalid json" << support::log::endl;
        return result;
    }
    const auto& root = parsed.node;
    const auto* bridge_id = root.find("bridgeid");
    const auto* mac = root.find("mac");
    if (bridge_id != nullptr) {
        result.unique_id = support::to_upper(bridge_id->as_string());
    } else if (mac != nullptr) {
        result.unique_id = bridge_id_from_mac(mac->as_string());
    }
    if (const auto* name = root.find("name")) {
        result.name = name->as_string();
    }
    if (const auto* sw_version = root.find("swversion")) {
        result.sw_version = sw_version->as_string();
    }
    if (!result.unique_id.empty()) {
        result.is_bridge = true;
        Log::instance << Component::Core << Level::Debug
                      << "BridgeDiscoveryMethodUtil: parse_bridge_config_result: parsed result -> unique id: "
                      << result.unique_id << ", ip: " << result.ip << support::log::endl;
        if (const auto* api_version = root.find("apiversion")) {
            result.api_version = api_version->as_string();
        }
        if (const auto* model_id = root.find("modelid")) {
            result.model_id = model_id->as_string();
        }
    }
    if (const auto* factory_new = root.find("factorynew")) {
        result.factory_new = factory_new->as_bool();
    }
    return result;
}

}  // namespace qirsdk
