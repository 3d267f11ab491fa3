#include "qirsdk/core/BridgeDiscoveryCheckIpArrayTask.h"
#include "qirsdk/mdns/BridgeDiscoveryMDNS.h"
#include "qirsdk/mdns/BridgeDiscoveryMDNSTask.h"

#include "common/execution/ManualScheduler.h"
#include "common/log/LogSinkCapture.h"
#include "common/sim/BridgeSimProcess.h"
#include "common/wait/Eventually.h"
#include "support/execution/ProviderOverride.h"
#include "support/jobs/Job.h"

#include <atomic>
#include <mutex>
#include <set>
#include <thread>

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

// Many instances of one device share an address: it is asked once.
TEST(MdnsTask, HostNamesOnOneAddressAreVerifiedOnce) {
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
    ASSERT_EQ(results.size(), 1u);
    EXPECT_STREQ(results.front()->get_unique_id(), "A1B2C3FFFE123456");
    EXPECT_EQ(results.front()->get_ip(), address);
    EXPECT_TRUE(log.contains("BridgeDiscoveryMDNSTask: done processing; calling callback"));
}

// The search's end runs on a clock that only the test moves.
class MdnsTaskOnTestClock : public ::testing::Test {
protected:
    corvane::test::ManualScheduler* clock = nullptr;
    support::ProviderOverride<std::function<std::unique_ptr<support::Scheduler>(unsigned int)>> schedulerOverride{
        corvane::test::ManualScheduler::factory([this](corvane::test::ManualScheduler& made) { clock = &made; })};
    corvane::test::LogSinkCapture log;
    std::atomic<bool> completed{false};

    // The job starts the task on a worker: the clock may only move once the search's end (and
    // the collection beside it) is set.
    bool SearchEndIsSet() const {
        return corvane::test::Eventually([&] { return clock->size() == 2; });
    }

    // Starts a search of half a second over the hosts that keeps what it delivers.
    std::unique_ptr<support::Job<Task>> StartSearch(std::map<std::string, IQirMDNSService::HostInfo> hosts) {
        auto job = support::create_job<Task>(std::chrono::duration<double>(0.5), hosts_at(std::move(hosts)));
        EXPECT_NE(clock, nullptr);
        EXPECT_TRUE(job->run([this](Task* task) {
            std::lock_guard<std::mutex> lock(delivered_mutex);
            delivered = task->get_result();
            completed = true;
        }));
        EXPECT_TRUE(SearchEndIsSet());
        return job;
    }

    Task::Results Delivered() {
        std::lock_guard<std::mutex> lock(delivered_mutex);
        return delivered;
    }

    std::mutex delivered_mutex;
    Task::Results delivered;
};

// A simulator on loopback, ready for requests, with a fault on its configuration when given one.
std::unique_ptr<corvane::test::BridgeSimProcess> simulator_with(const char* config_fault = nullptr) {
    auto simulator = std::make_unique<corvane::test::BridgeSimProcess>(
        corvane::test::bridge_sim_binary(), corvane::test::bridge_sim_pki("a1b2c3fffe123456"));
    EXPECT_TRUE(simulator->started()) << simulator->output();
    EXPECT_TRUE(simulator->warm_up_https());
    if (config_fault != nullptr) {
        EXPECT_EQ(simulator->control("POST", "/control/faults",
                                     std::string(R"({"path":"/api/nouser/config",)") + config_fault + "}")
                      .status,
                  200);
    }
    return simulator;
}

TEST_F(MdnsTaskOnTestClock, BrowsesForTheWholeSearchDurationThenCollects) {
    auto job = support::create_job<Task>(std::chrono::duration<double>(8.0), hosts_at({}));
    ASSERT_NE(clock, nullptr);
    ASSERT_TRUE(job->run([&](Task*) { completed = true; }));
    ASSERT_TRUE(SearchEndIsSet());
    clock->advance(std::chrono::milliseconds(7999));
    EXPECT_FALSE(corvane::test::Eventually([&] { return completed.load(); }, std::chrono::milliseconds(100)));
    clock->advance(std::chrono::milliseconds(1));
    EXPECT_TRUE(corvane::test::Eventually([&] { return completed.load(); }));
    EXPECT_TRUE(job->get()->get_result().empty());
    EXPECT_TRUE(log.contains("BridgeDiscoveryMDNSTask: done processing; calling callback"));
}

TEST_F(MdnsTaskOnTestClock, StopWhileBrowsingNeverVerifies) {
    auto job = support::create_job<Task>(std::chrono::duration<double>(0.3),
                                         hosts_at({{"one.local.", {"127.0.0.1:1", 0.1}}}));
    ASSERT_NE(clock, nullptr);
    ASSERT_TRUE(job->run([&](Task*) { completed = true; }));
    ASSERT_TRUE(SearchEndIsSet());
    EXPECT_TRUE(job->cancel());
    clock->advance(std::chrono::seconds(2));  // well past the collection's deadline
    EXPECT_FALSE(corvane::test::Eventually([&] { return completed.load(); }, std::chrono::milliseconds(100)));
    EXPECT_TRUE(job->get()->get_result().empty());
    EXPECT_FALSE(log.contains("BridgeDiscoveryMDNSTask: done processing"));
}

std::string https_address(const corvane::test::BridgeSimProcess& simulator) {
    return "127.0.0.1:" + std::to_string(simulator.port("https"));
}

std::set<std::string> addresses_of(const Task::Results& results) {
    std::set<std::string> addresses;
    for (const auto& result : results) {
        addresses.insert(result->get_ip());
    }
    return addresses;
}

// Two bridges, the second answering its configuration 2.5 s after it is asked: its check, which
// began as the browse started, is still running 2.1 s later when the listening ends, with the
// first bridge verified long before. It is waited for.
TEST_F(MdnsTaskOnTestClock, ABridgeThatAnswersSlowlyIsWaitedForAfterTheListening) {
    const auto quick = simulator_with();
    const auto slow = simulator_with(R"("delay_ms":2500)");
    ASSERT_FALSE(HasFailure());
    const auto job =
        StartSearch({{"quick.local.", {https_address(*quick), 0.1}}, {"slow.local.", {https_address(*slow), 0.2}}});
    clock->advance(std::chrono::milliseconds(100));  // the first collection: both checks start
    std::this_thread::sleep_for(std::chrono::milliseconds(2100));
    clock->advance(std::chrono::milliseconds(400));  // the listening ends
    ASSERT_TRUE(corvane::test::Eventually([&] { return completed.load(); }, std::chrono::seconds(10)));
    EXPECT_EQ(addresses_of(Delivered()), (std::set<std::string>{https_address(*quick), https_address(*slow)}));
}

// A host that takes the request and never answers it holds a verified bridge back no longer than
// the allowance after the listening, well before the request's own time-out of 15 s.
TEST_F(MdnsTaskOnTestClock, AHostThatNeverAnswersIsGivenUpAfterTheAllowance) {
    const auto bridge = simulator_with();
    const auto silent = simulator_with(R"("action":"hang")");
    ASSERT_FALSE(HasFailure());
    const auto job = StartSearch(
        {{"bridge.local.", {https_address(*bridge), 0.1}}, {"silent.local.", {https_address(*silent), 0.2}}});
    clock->advance(std::chrono::milliseconds(500));               // the checks start and the listening ends
    std::this_thread::sleep_for(std::chrono::milliseconds(500));  // the bridge is verified meanwhile
    clock->advance(Task::stalled_check_allowance - std::chrono::milliseconds(1));
    EXPECT_FALSE(corvane::test::Eventually([&] { return completed.load(); }, std::chrono::milliseconds(300)));
    const auto given_up_at = std::chrono::steady_clock::now();
    clock->advance(std::chrono::milliseconds(1));
    ASSERT_TRUE(corvane::test::Eventually([&] { return completed.load(); }, std::chrono::seconds(5)));
    EXPECT_LT(std::chrono::steady_clock::now() - given_up_at, std::chrono::seconds(5));
    EXPECT_EQ(addresses_of(Delivered()), (std::set<std::string>{https_address(*bridge)}));
}

TEST(MdnsMethod, IsTheMdnsClassType) {
    EXPECT_EQ(BridgeDiscoveryMDNS().get_class_type(), BridgeDiscoveryClassType::MDNS);
}

}  // namespace
}  // namespace qirsdk
