#include "qirsdk/core/BridgeDiscoveryCheckIpArrayTask.h"
#include "qirsdk/mdns/BridgeDiscoveryMDNS.h"
#include "qirsdk/mdns/BridgeDiscoveryMDNSTask.h"

#include "common/log/LogSinkCapture.h"
#include "common/sim/BridgeSimProcess.h"
#include "support/jobs/Job.h"

#include <gtest/gtest.h>

namespace qirsdk {
namespace {

using Task = BridgeDiscoveryMDNSTask<BridgeDiscoveryCheckIpArrayTask>;

class FixedHosts : public IQirMDNSService {
public:
    explicit FixedHosts(std::map<std::string, HostInfo> hosts) : hosts(std::move(hosts)) {}
    std::map<std::string, HostInfo> get_found_hosts() override { return hosts; }

private:
    std::map<std::string, HostInfo> hosts;
};

Task::ServiceFactory hosts_at(std::map<std::string, IQirMDNSService::HostInfo> hosts) {
    return [hosts](std::shared_ptr<support::OperationalQueue>) { return std::make_unique<FixedHosts>(hosts); };
}

TEST(MdnsTask, EveryHostNameIsVerifiedEvenWithOneAddress) {
    corvane::test::BridgeSimProcess simulator(corvane::test::bridge_sim_binary(),
                                              corvane::test::bridge_sim_pki("a1b2c3fffe123456"));
    ASSERT_TRUE(simulator.started());
    ASSERT_TRUE(simulator.warm_up_https());
    const std::string address = "127.0.0.1:" + std::to_string(simulator.port("https"));
    corvane::test::LogSinkCapture log;
    // 0.5 ms truncates to 0: the collection is due at once.
    auto job = support::create_job<Task>(std::chrono::duration<double>(0.0005),
                                         hosts_at({{"one.local.", {address, 0.1}}, {"two.local.", {address, 0.2}}}));
    ASSERT_TRUE(job->run([](Task*) {}));
    const auto task = job->get();
    const auto results = task->get_result();
    ASSERT_EQ(results.size(), 2u);
    for (const auto& result : results) {
        EXPECT_STREQ(result->get_unique_id(), "A1B2C3FFFE123456");
        EXPECT_EQ(result->get_ip(), address);
    }
    EXPECT_TRUE(log.contains("BridgeDiscoveryMDNSTask: done processing; calling callback"));
}

TEST(MdnsTask, StopWhileBrowsingNeverVerifies) {
    corvane::test::LogSinkCapture log;
    auto job = support::create_job<Task>(std::chrono::duration<double>(0.3),
                                         hosts_at({{"one.local.", {"127.0.0.1:1", 0.1}}}));
    bool completed = false;
    ASSERT_TRUE(job->run([&](Task*) { completed = true; }));
    EXPECT_TRUE(job->cancel());
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));  // past the collection's deadline
    EXPECT_FALSE(completed);
    EXPECT_TRUE(job->get()->get_result().empty());
    EXPECT_FALSE(log.contains("BridgeDiscoveryMDNSTask: done processing"));
}

TEST(MdnsMethod, IsTheMdnsClassType) {
    EXPECT_EQ(BridgeDiscoveryMDNS().get_class_type(), BridgeDiscoveryClassType::MDNS);
}

}  // namespace
}  // namespace qirsdk
