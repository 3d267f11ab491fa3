#pragma once

#include "qirsdk/core/BridgeDiscoveryIpCheckResult.h"
#include "qirsdk/core/BridgeDiscoveryResult.h"
#include "support/jobs/JobTask.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace qirsdk {

// Verifies a list of candidates at once, one nested check each, and completes when the last check
// has completed. Accepted results (reachable, a bridge, with an id) are kept in completion order
// and, when a result callback is given, reported one by one as they arrive.
class BridgeDiscoveryCheckIpArrayTask : public support::JobTask {
public:
    using ResultCallback = std::function<void(const BridgeDiscoveryIpCheckResult&)>;

    BridgeDiscoveryCheckIpArrayTask(const std::vector<std::shared_ptr<BridgeDiscoveryResult>>& candidates,
                                    ResultCallback result_callback);
    BridgeDiscoveryCheckIpArrayTask(const std::vector<std::string>& ips, ResultCallback result_callback);

    void execute(std::function<void()> done) override;

    // Complete once `done` has been called.
    const std::vector<BridgeDiscoveryIpCheckResult>& get_result() const { return results; }

private:
    std::vector<std::shared_ptr<BridgeDiscoveryResult>> candidates;
    std::uint64_t pending = 0;
    std::vector<BridgeDiscoveryIpCheckResult> results;
    ResultCallback result_callback;
};

}  // namespace qirsdk
