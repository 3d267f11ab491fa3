#include "qirsdk/ipscan/BridgeDiscoveryIpscanTask.h"

#include "qirsdk/core/BridgeDiscoveryCheckIpArrayTask.h"
#include "qirsdk/core/BridgeDiscoveryMethodUtil.h"
#include "qirsdk/ipscan/BridgeDiscoveryIpscanPreCheck.h"
#include "support/log/Log.h"

namespace qirsdk {

namespace {

using support::log::Component;
using support::log::Level;
using support::log::Log;

}  // namespace

BridgeDiscoveryIpscanTask::BridgeDiscoveryIpscanTask() : executor(std::make_shared<support::OperationalQueue>()) {}

BridgeDiscoveryIpscanTask::~BridgeDiscoveryIpscanTask() {
    stop_requested.store(true);
    executor.shutdown();
}

void BridgeDiscoveryIpscanTask::execute(std::function<void()> done) {
    executor.execute([this, done] { scan(done); }, support::Executor::OperationType::Cancelable);
}

void BridgeDiscoveryIpscanTask::stop() {
    stop_requested.store(true);
}

std::vector<std::string> BridgeDiscoveryIpscanTask::get_candidate_ips() {
    const auto chosen = BridgeDiscoveryMethodUtil::get_network_interface();
    if (!chosen) {
        Log::instance << Component::Core << Level::Error
                      << "BridgeDiscoveryIpscan: no valid network interface available" << support::log::endl;
        return {};
    }
    Log::instance << Component::Core << Level::Debug
                  << "BridgeDiscoveryIpscan: network interface found -> name: " << chosen->get_name()
                  << ", ip: " << chosen->get_ip() << support::log::endl;
    return BridgeDiscoveryMethodUtil::get_subnet_ips({chosen->get_ip()});
}

void BridgeDiscoveryIpscanTask::scan(std::function<void()> done) {
    auto pre_check = BridgeDiscoveryIpscanPreCheck::instance();
    auto reachable = pre_check->filter_reachable_ips(get_candidate_ips(), stop_requested);
    pre_check.reset();
    // A stopped scan hands nothing on: the job refuses it anyway, and may be going away.
    if (stop_requested.load()) {
        return;
    }
    auto check =
        create_job<BridgeDiscoveryCheckIpArrayTask>(reachable, [this](const BridgeDiscoveryIpCheckResult& found) {
            results.push_back(std::make_shared<BridgeDiscoveryResult>(found.unique_id, found.ip, found.api_version,
                                                                      found.model_id, found.name, found.sw_version,
                                                                      found.factory_new));
        });
    check->run([done](BridgeDiscoveryCheckIpArrayTask*) { done(); });
}

}  // namespace qirsdk
