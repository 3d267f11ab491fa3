#pragma once

#include "qirsdk/core/BridgeDiscoveryIpCheckResult.h"
#include "qirsdk/core/BridgeDiscoveryResult.h"
#include "support/jobs/JobTask.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace qirsdk {

// Verifies a list of candidates, one nested check each, all at once so that a list ends within
// the time of its slowest check, and completes when the last check has completed. A list longer
// than `max_concurrent_checks` (more than any discovery method makes: the subnet scan's 254
// addresses) is checked that many at a time, so that no list can hold more sockets and replies
// at once. Accepted results (reachable, a bridge, with an id) are kept in completion order and,
// when a result callback is given, reported one by one as they arrive.
class BridgeDiscoveryCheckIpArrayTask : public support::JobTask {
public:
    using ResultCallback = std::function<void(const BridgeDiscoveryIpCheckResult&)>;

    static constexpr std::size_t max_concurrent_checks = 256;

    BridgeDiscoveryCheckIpArrayTask(const std::vector<std::shared_ptr<BridgeDiscoveryResult>>& candidates,
                                    ResultCallback result_callback);
    BridgeDiscoveryCheckIpArrayTask(const std::vector<std::string>& ips, ResultCallback result_callback);

    void execute(std::function<void()> done) override;

    // Complete once `done` has been called.
    const std::vector<BridgeDiscoveryIpCheckResult>& get_result() const { return results; }

private:
    void start_next_check(const std::function<void()>& done);

    std::vector<std::shared_ptr<BridgeDiscoveryResult>> candidates;
    std::size_t next_candidate = 0;
    std::uint64_t pending = 0;
    std::vector<BridgeDiscoveryIpCheckResult> results;
    ResultCallback result_callback;
};

}  // namespace qirsdk
