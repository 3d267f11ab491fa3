#pragma once

#include "qirsdk/core/BridgeDiscoveryMethodBase.h"
#include "qirsdk/upnp/BridgeDiscoveryUpnpTask.h"

#include <chrono>

namespace qirsdk {

// Finds bridges that answer an SSDP search on the local network.
class BridgeDiscoveryUpnp : public BridgeDiscoveryMethodBase<BridgeDiscoveryUpnpTask> {
public:
    BridgeDiscoveryUpnp() = default;
    // Listens for `listening_time` instead of the usual 8 seconds (tools and tests).
    explicit BridgeDiscoveryUpnp(std::chrono::milliseconds listening_time) : listening_time(listening_time) {}

    BridgeDiscoveryClassType get_class_type() const override { return BridgeDiscoveryClassType::UPNP; }

protected:
    bool method_search(const ResultsReady& results_ready) override {
        job = support::create_job<BridgeDiscoveryUpnpTask>(listening_time);
        return job->run([results_ready](BridgeDiscoveryUpnpTask* task) { results_ready(task->get_result()); });
    }

private:
    std::chrono::milliseconds listening_time{8000};
};

}  // namespace qirsdk
