#pragma once

#include "qirsdk/core/BridgeDiscoveryMethodBase.h"
#include "qirsdk/nupnp/BridgeDiscoveryNupnpTask.h"

#include <string>

namespace qirsdk {

// Asks the cloud discovery service for the bridges it knows on the caller's network.
class BridgeDiscoveryNupnp : public BridgeDiscoveryMethodBase<BridgeDiscoveryNupnpTask> {
public:
    BridgeDiscoveryClassType get_class_type() const override { return BridgeDiscoveryClassType::NUPNP; }

    // The request URL for the SDK's discovery URL: the older portal origins take the path of the
    // service; any other URL is used as it stands.
    static std::string get_nupnp_url();

protected:
    bool method_search(const ResultsReady& results_ready) override;
};

}  // namespace qirsdk
