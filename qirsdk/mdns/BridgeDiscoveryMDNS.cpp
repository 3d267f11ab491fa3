#include "qirsdk/mdns/BridgeDiscoveryMDNS.h"

namespace qirsdk {

BridgeDiscoveryMDNS::BridgeDiscoveryMDNS(std::chrono::duration<double> search_duration)
    : search_duration(search_duration) {}

bool BridgeDiscoveryMDNS::method_search(const ResultsReady& results_ready) {
    job = support::create_job<Task>(search_duration);
    return job->run([results_ready](Task* task) { results_ready(task->get_result()); });
}

}  // namespace qirsdk
