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
    // Every step below runs on the job's executor, one at a time: no lock is needed. Each
    // finished check starts the next one, so no more than the first batch runs at once.
    for (std::size_t started = 0; started < max_concurrent_checks && next_candidate < candidates.size(); ++started) {
        start_next_check(done);
    }
}

void BridgeDiscoveryCheckIpArrayTask::start_next_check(const std::function<void()>& done) {
    auto check = create_job<BridgeDiscoveryCheckIpTask>(candidates[next_candidate++]);
    check->run([this, done](BridgeDiscoveryCheckIpTask* finished) {
        const BridgeDiscoveryIpCheckResult result = finished->get_result();
        if (result.reachable && !result.unique_id.empty() && result.is_bridge) {
            results.push_back(result);
            if (result_callback) {
                result_callback(result);
            }
        }
        if (next_candidate < candidates.size()) {
            start_next_check(done);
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

}  // namespace qirsdk
