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

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace qirsdk {

// One mDNS search: lets a browsing service run for the search duration, then verifies the
// address of every host it found with TCheckTask (built from the address list and a per-result
// function) as a nested job, and keeps one result per verified bridge. The search's end is timed by a
// scheduler from the scheduler factory, so a test can run the search on a clock of its own.
template <typename TCheckTask>
class BridgeDiscoveryMDNSTask : public support::JobTask {
public:
    using ServiceFactory = std::function<std::unique_ptr<IQirMDNSService>(std::shared_ptr<support::OperationalQueue>)>;
    using Results = std::vector<std::shared_ptr<BridgeDiscoveryResult>>;

    explicit BridgeDiscoveryMDNSTask(
        const std::chrono::duration<double>& search_duration = std::chrono::duration<double>(static_cast<double>(8)),
        ServiceFactory service_factory = default_service_factory())
        : service_factory(std::move(service_factory)),
          search_duration(search_duration),
          own_queue(std::make_shared<support::OperationalQueue>()),
          own_executor(own_queue),
          search_end(support::Factory<std::unique_ptr<support::Scheduler>(unsigned int)>::create(SearchEndTickMs)) {}

    ~BridgeDiscoveryMDNSTask() override {
        search_end->stop();
        own_executor.shutdown();
    }

    void execute(std::function<void()> done) override {
        std::shared_ptr<IQirMDNSService> service = service_factory(own_queue);
        support::SchedulerTask end;
        end.set_id(SearchEndTaskId);
        end.set_interval(static_cast<std::uint32_t>(search_duration.count() * 1000.0));
        end.set_repeat(false);
        // The scheduler's thread only hands the collection, and the service with it, to the task's
        // own queue, where the service browses.
        end.set_task([this, service, done]() mutable {
            own_executor.execute(
                [this, service = std::move(service), done]() mutable {
                    if (stopped.load()) {
                        return;
                    }
                    const auto ips = get_found_ips(service.get());
                    // The browse ends here: the service goes before the verification starts.
                    service.reset();
                    schedule_ip_check_tasks(ips, done);
                },
                support::Executor::OperationType::Cancelable);
        });
        search_end->add(end);
        search_end->start();
    }

    void stop() override {
        stopped.store(true);
        search_end->remove(SearchEndTaskId);
    }

    std::vector<std::string> get_found_ips(IQirMDNSService* service) const {
        std::vector<std::string> ips;
        for (const auto& [host, info] : service->get_found_hosts()) {
            ips.push_back(info.ip);
        }
        return ips;
    }

    void schedule_ip_check_tasks(const std::vector<std::string>& ips, std::function<void()> done) {
        auto check = create_job<TCheckTask>(ips, [this](const BridgeDiscoveryIpCheckResult& found) {
            results.push_back(std::make_shared<BridgeDiscoveryResult>(found.unique_id, found.ip, found.api_version,
                                                                      found.model_id, found.name, found.sw_version,
                                                                      found.factory_new));
        });
        check->run([done](TCheckTask*) {
            support::log::Log::instance << support::log::Component::Wrapper << support::log::Level::Debug
                                        << "BridgeDiscoveryMDNSTask: done processing; calling callback"
                                        << support::log::endl;
            done();
        });
    }

    Results get_result() const { return results; }

    static ServiceFactory default_service_factory() {
        return [](std::shared_ptr<support::OperationalQueue> queue) -> std::unique_ptr<IQirMDNSService> {
            return support::make_unique<QirMDNSService>(std::move(queue));
        };
    }

private:
    static constexpr unsigned int SearchEndTickMs = 10;
    static constexpr int SearchEndTaskId = 1;

    ServiceFactory service_factory;
    std::chrono::duration<double> search_duration;
    Results results;
    std::atomic<bool> stopped{false};
    std::shared_ptr<support::OperationalQueue> own_queue;
    support::QueueExecutor own_executor;
    std::unique_ptr<support::Scheduler> search_end;
};

}  // namespace qirsdk
