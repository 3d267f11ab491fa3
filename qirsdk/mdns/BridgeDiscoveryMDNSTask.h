#pragma once

#include "qirsdk/core/BridgeDiscoveryIpCheckResult.h"
#include "qirsdk/core/BridgeDiscoveryResult.h"
#include "qirsdk/mdns/QirMDNSService.h"
#include "support/execution/Factory.h"
#include "support/execution/OperationalQueue.h"
#include "support/execution/QueueExecutor.h"
#include "support/execution/Scheduler.h"
#include "support/helpers/MakeUnique.h"
#include "support/jobs/JobTask.h"
#include "support/log/Log.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace qirsdk {

// One mDNS search: lets a browsing service run for the search duration and verifies every
// address it finds with TCheckTask (built from an address list and a per-result function) as a
// nested job, once per address, in the order the addresses arrived, while the browse goes on.
// It keeps one result per verified bridge.
//
// The search ends when the browse is over and every check has ended. A device that stalls a
// check cannot hold a verified bridge back: once `stalled_check_allowance` has passed since the
// browse ended, the checks still running are not waited for when a bridge is verified (the first
// one verified from then on ends the search). Until then every check is waited for, so a bridge
// that answers slowly is still found. The browse's end, the allowance and the collection are timed
// by a scheduler from the scheduler factory, so a test can run the search on a clock of its own.
template <typename TCheckTask>
class BridgeDiscoveryMDNSTask : public support::JobTask {
public:
    using ServiceFactory = std::function<std::unique_ptr<IQirMDNSService>(std::shared_ptr<support::OperationalQueue>)>;
    using Results = std::vector<std::shared_ptr<BridgeDiscoveryResult>>;

    // How often the browse's findings are looked at while it runs.
    static constexpr std::chrono::milliseconds collect_interval{100};
    // How long after the browse's end the checks still running are waited for although a bridge
    // is verified: the check's connect time-out (2 s) and a second's margin, counted from the end
    // of listening, when even a check of a host found last has had its connect time-out.
    static constexpr std::chrono::milliseconds stalled_check_allowance{3000};

    explicit BridgeDiscoveryMDNSTask(
        const std::chrono::duration<double>& search_duration = std::chrono::duration<double>(static_cast<double>(8)),
        ServiceFactory service_factory = default_service_factory())
        : service_factory(std::move(service_factory)),
          search_duration(search_duration),
          own_queue(std::make_shared<support::OperationalQueue>()),
          own_executor(own_queue),
          timer(support::Factory<std::unique_ptr<support::Scheduler>(unsigned int)>::create(TimerTickMs)) {}

    ~BridgeDiscoveryMDNSTask() override {
        timer->stop();
        own_executor.shutdown();
        service.reset();
    }

    void execute(std::function<void()> done) override {
        {
            std::lock_guard<std::mutex> lock(mutex);
            search_done = std::move(done);
        }
        service = service_factory(own_queue);
        add_timer_task(CollectTaskId, static_cast<std::uint32_t>(collect_interval.count()), true,
                       [this] { verify_new_hosts(); });
        add_timer_task(SearchEndTaskId, static_cast<std::uint32_t>(search_duration.count() * 1000.0), false,
                       [this] { end_browse(); });
        timer->start();
    }

    void stop() override {
        stopped.store(true);
        timer->remove(CollectTaskId);
        timer->remove(SearchEndTaskId);
        timer->remove(StalledTaskId);
    }

    Results get_result() const {
        std::lock_guard<std::mutex> lock(mutex);
        return results;
    }

    // The service polls for a collection interval at a time: the collections and the browse's
    // end run on its queue between polls, so a longer poll would hold them back.
    static ServiceFactory default_service_factory() {
        return [](std::shared_ptr<support::OperationalQueue> queue) -> std::unique_ptr<IQirMDNSService> {
            return support::make_unique<QirMDNSService>(std::move(queue), collect_interval);
        };
    }

private:
    static constexpr unsigned int TimerTickMs = 10;
    static constexpr int SearchEndTaskId = 1;
    static constexpr int CollectTaskId = 2;
    static constexpr int StalledTaskId = 3;

    // The scheduler's thread only hands the step to the task's own queue, where the service
    // browses; nothing runs once the search is stopped.
    void add_timer_task(int id, std::uint32_t interval_ms, bool repeat, std::function<void()> step) {
        support::SchedulerTask task;
        task.set_id(id);
        task.set_interval(interval_ms);
        task.set_repeat(repeat);
        task.set_task([this, step = std::move(step)] {
            own_executor.execute(
                [this, step] {
                    if (!stopped.load()) {
                        step();
                    }
                },
                support::Executor::OperationType::Cancelable);
        });
        timer->add(task);
    }

    // Starts a check of every address not checked yet, in the order the addresses were found.
    void verify_new_hosts() {
        if (!service) {
            return;
        }
        std::vector<std::pair<double, std::string>> found;
        for (const auto& [host, info] : service->get_found_hosts()) {
            found.emplace_back(info.seconds_since_start, info.ip);
        }
        std::stable_sort(found.begin(), found.end(),
                         [](const auto& left, const auto& right) { return left.first < right.first; });
        for (const auto& [when, ip] : found) {
            if (checked.insert(ip).second) {
                start_check(ip);
            }
        }
    }

    void start_check(const std::string& ip) {
        {
            std::lock_guard<std::mutex> lock(mutex);
            ++checks_running;
        }
        auto check = create_job<TCheckTask>(std::vector<std::string>{ip},
                                            [this](const BridgeDiscoveryIpCheckResult& found) { on_verified(found); });
        check->run([this](TCheckTask*) {
            {
                std::lock_guard<std::mutex> lock(mutex);
                --checks_running;
            }
            finish_if_due();
        });
    }

    void on_verified(const BridgeDiscoveryIpCheckResult& found) {
        {
            std::lock_guard<std::mutex> lock(mutex);
            if (finished) {
                return;
            }
            results.push_back(std::make_shared<BridgeDiscoveryResult>(found.unique_id, found.ip, found.api_version,
                                                                      found.model_id, found.name, found.sw_version,
                                                                      found.factory_new));
        }
        finish_if_due();
    }

    void end_browse() {
        timer->remove(CollectTaskId);
        verify_new_hosts();
        // The browse ends here: the service goes before the search waits for its checks.
        service.reset();
        {
            std::lock_guard<std::mutex> lock(mutex);
            browse_over = true;
        }
        add_timer_task(StalledTaskId, static_cast<std::uint32_t>(stalled_check_allowance.count()), false,
                       [this] { end_allowance(); });
        finish_if_due();
    }

    void end_allowance() {
        {
            std::lock_guard<std::mutex> lock(mutex);
            allowance_over = true;
        }
        finish_if_due();
    }

    void finish_if_due() {
        std::function<void()> done;
        {
            std::lock_guard<std::mutex> lock(mutex);
            if (finished || !browse_over || stopped.load()) {
                return;
            }
            if (checks_running > 0 && (results.empty() || !allowance_over)) {
                return;
            }
            finished = true;
            done = std::move(search_done);
        }
        timer->remove(StalledTaskId);
        support::log::Log::instance << support::log::Component::Wrapper << support::log::Level::Debug
                                    << "BridgeDiscoveryMDNSTask: done processing; calling callback"
                                    << support::log::endl;
        done();
    }

    ServiceFactory service_factory;
    std::chrono::duration<double> search_duration;
    std::shared_ptr<IQirMDNSService> service;  // while the browse runs; used on the own queue only
    std::set<std::string> checked;             // on the own queue only
    mutable std::mutex mutex;                  // the checks complete on the job's executor
    std::size_t checks_running = 0;
    Results results;
    bool browse_over = false;
    bool allowance_over = false;
    bool finished = false;
    std::function<void()> search_done;
    std::atomic<bool> stopped{false};
    std::shared_ptr<support::OperationalQueue> own_queue;
    support::QueueExecutor own_executor;
    std::unique_ptr<support::Scheduler> timer;
};

}  // namespace qirsdk
