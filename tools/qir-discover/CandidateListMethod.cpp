#include "CandidateListMethod.h"

#include "qirsdk/core/BridgeDiscoveryCheckIpArrayTask.h"

namespace qirdiscover {

void CandidateListTask::execute(std::function<void()> done) {
    auto check = create_job<qirsdk::BridgeDiscoveryCheckIpArrayTask>(
        ips, qirsdk::BridgeDiscoveryCheckIpArrayTask::ResultCallback());
    check->run([this, done](qirsdk::BridgeDiscoveryCheckIpArrayTask* finished) {
        for (const auto& found : finished->get_result()) {
            results.push_back(std::make_shared<qirsdk::BridgeDiscoveryResult>(
                found.unique_id, found.ip, found.api_version, found.model_id, found.name, found.sw_version,
                found.factory_new));
        }
        done();
    });
}

bool CandidateListMethod::method_search(const ResultsReady& results_ready) {
    job = support::create_job<CandidateListTask>(ips);
    return job->run([results_ready](CandidateListTask* task) { results_ready(task->get_result()); });
}

}  // namespace qirdiscover
