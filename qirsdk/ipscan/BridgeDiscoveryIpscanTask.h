#pragma once

#include "qirsdk/core/BridgeDiscoveryResult.h"
#include "support/execution/OperationalQueue.h"
#include "support/execution/QueueExecutor.h"
#include "support/jobs/JobTask.h"

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace qirsdk {

// One subnet scan: the 254 host addresses of the chosen interface's /24, narrowed by the
// reachability pre-check to those that accept a connection on port 80, each verified as a
// bridge in a nested job. The blocking pre-check runs on a queue of the task's own.
class BridgeDiscoveryIpscanTask : public support::JobTask {
public:
    BridgeDiscoveryIpscanTask();
    ~BridgeDiscoveryIpscanTask() override;

    void execute(std::function<void()> done) override;
    void stop() override;

    const std::vector<std::shared_ptr<BridgeDiscoveryResult>>& get_result() const { return results; }

    // The candidates of a scan: the /24 of the chosen interface, empty without one.
    static std::vector<std::string> get_candidate_ips();

private:
    void scan(std::function<void()> done);

    std::vector<std::shared_ptr<BridgeDiscoveryResult>> results;
    support::QueueExecutor executor;
    std::atomic<bool> stop_requested{false};
};

}  // namespace qirsdk
