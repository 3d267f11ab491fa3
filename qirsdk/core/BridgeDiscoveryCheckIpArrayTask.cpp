#include "qirsdk/core/BridgeDiscoveryCheckIpArrayTask.h"

#include "qirsdk/core/BridgeDiscoveryCheckIpTask.h"
#include "support/log/Log.h"

namespace qirsdk {

BridgeDiscoveryCheckIpArrayTask::BridgeDiscoveryCheckIpArrayTask(
    const std::vector<std::shared_ptr<BridgeDiscoveryResult>>& candidates, ResultCallback result_callback)
    : candidates(candidates), result_callback(std::move(result_callback)) {}

BridgeDiscoveryCheckIpArrayTask::BridgeDiscoveryCheckIpArrayTask(const std::vector<std::string>& ips,
                                                                 ResultCallback result_callback)
    : BridgeDiscoveryCheckIpArrayTask(std::vector<std::shared_ptr<BridgeDiscoveryResult>>{},
                                      std::move(result_callback)) {
    candidates.reserve(ips.size());
    for (const auto& ip : ips) {
        candidates.push_back(std::make_shared<BridgeDiscoveryResult>(ip));
    }
}

void BridgeDiscoveryCheckIpArrayTask::execute(std::function<void()> done) {
    if (candidates.empty()) {
        done();
        return;
    }
    pending = candidates.size();
    // Every step below runs on the job's executor, one at a time: no lock is needed.
    for (const auto& candidate : candidates) {
        auto check = create_job<BridgeDiscoveryCheckIpTask>(candidate);
        check->run([this, done](BridgeDiscoveryCheckIpTask* finished) {
            const BridgeDiscoveryIpCheckResult result = finished->get_result();
            if (result.reachable && !result.unique_id.empty() && result.is_bridge) {
                results.push_back(result);
                if (result_callback) {
                    result_callback(result);
                }
            }
            if (--pending != 0) {
                return;
            }
            support::log::Log::instance << support::log::Component::Core << support::log::Level::Debug
                                        << "BridgeDiscoveryCheckIpArrayTask: done processing; calling callback -> "
                                        << static_cast<long long>(results.size()) << " results found"
                                        << support::log::endl;
            done();
        });
    }
}

}  // namespace qirsdk
