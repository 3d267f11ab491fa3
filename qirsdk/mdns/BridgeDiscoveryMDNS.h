#pragma once

#include "qirsdk/core/BridgeDiscoveryCheckIpArrayTask.h"
#include "qirsdk/core/BridgeDiscoveryMethodBase.h"
#include "qirsdk/mdns/BridgeDiscoveryMDNSTask.h"

namespace qirsdk {

// Finds bridges that announce themselves over multicast DNS.
class BridgeDiscoveryMDNS : public BridgeDiscoveryMethodBase<BridgeDiscoveryMDNSTask<BridgeDiscoveryCheckIpArrayTask>> {
public:
    using Task = BridgeDiscoveryMDNSTask<BridgeDiscoveryCheckIpArrayTask>;

    BridgeDiscoveryMDNS() = default;
    // Searches for `search_duration` instead of the usual 8 seconds (tools and tests).
    explicit BridgeDiscoveryMDNS(std::chrono::duration<double> search_duration);

    BridgeDiscoveryClassType get_class_type() const override { return BridgeDiscoveryClassType::MDNS; }

protected:
    bool method_search(const ResultsReady& results_ready) override;

private:
    std::chrono::duration<double> search_duration{8.0};
};

}  // namespace qirsdk
