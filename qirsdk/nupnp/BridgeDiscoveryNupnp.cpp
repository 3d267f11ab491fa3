#include "qirsdk/nupnp/BridgeDiscoveryNupnp.h"

#include "qirsdk/core/BridgeDiscoveryConstants.h"
#include "qirsdk/core/Sdk.h"

#include <array>

namespace qirsdk {

namespace {

const std::array<std::string, 3> legacy_portal_urls = {
    "https://www.dravlen.example",
    "https://portal.dravlen.example",
    "https://my.dravlen.example",
};

}  // namespace

std::string BridgeDiscoveryNupnp::get_nupnp_url() {
    const std::string url = Sdk::get_bridge_discovery_url();
    for (const auto& legacy : legacy_portal_urls) {
        if (url == legacy) {
            return url + NUPNP_API_PATH;
        }
    }
    return url;
}

bool BridgeDiscoveryNupnp::method_search(const ResultsReady& results_ready) {
    job = support::create_job<BridgeDiscoveryNupnpTask>(get_nupnp_url());
    return job->run([results_ready](BridgeDiscoveryNupnpTask* task) { results_ready(task->get_result()); });
}

}  // namespace qirsdk
