#pragma once

#include "qirsdk/core/BridgeDiscoveryMethodBase.h"
#include "qirsdk/ipscan/BridgeDiscoveryIpscanTask.h"

namespace qirsdk {

// Finds bridges by scanning the local /24 subnet.
class BridgeDiscoveryIpscan : public BridgeDiscoveryMethodBase<BridgeDiscoveryIpscanTask> {
public:
    BridgeDiscoveryClassType get_class_type() const override { return BridgeDiscoveryClassType::IPSCAN; }

protected:
    bool method_search(const ResultsReady& results_ready) override {
        job = support::create_job<BridgeDiscoveryIpscanTask>();
        return job->run([results_ready](BridgeDiscoveryIpscanTask* task) { results_ready(task->get_result()); });
    }
};

}  // namespace qirsdk
