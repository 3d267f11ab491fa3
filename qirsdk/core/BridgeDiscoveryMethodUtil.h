#pragma once

#include "qirsdk/core/BridgeDiscoveryIpCheckResult.h"
#include "qirsdk/core/BridgeDiscoveryResult.h"
#include "support/network/NetworkInterface.h"

#include <memory>
#include <string>
#include <vector>

namespace qirsdk {

// Stateless helpers shared by the discovery methods and by candidate verification.
class BridgeDiscoveryMethodUtil {
public:
    BridgeDiscoveryMethodUtil() = delete;

    // The interface a method searches on: the first qualifying one (IPv4, not loopback, up, a real
    // wired or Wi-Fi interface), connected Wi-Fi first, preferring a private address. Empty when
    // none qualifies.
    static std::unique_ptr<support::NetworkInterface> get_network_interface();
    // The addresses .1 to .254 of the /24 of every dotted text, in input order.
    static std::vector<std::string> get_subnet_ips(const std::vector<std::string>& ips);
    // 12 hex digits (colons dropped) become the 16-character bridge id; other texts only lose
    // their colons.
    static std::string bridge_id_from_mac(const std::string& mac);
    // Fills a check result from the candidate and the body of its public configuration reply.
    static BridgeDiscoveryIpCheckResult parse_bridge_config_result(
        const std::shared_ptr<BridgeDiscoveryResult>& candidate, const std::string& body);
};

}  // namespace qirsdk
