#pragma once

#include "qirsdk/core/IBridgeDiscoveryMethod.h"
#include "support/execution/QueueDispatcher.h"
#include "support/jobs/Job.h"
#include "support/log/Log.h"

#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace qirsdk {

// Turns a job task type into a discovery method: owns the method's one job over TTask, refuses a
// second search, stops the job on request, and reports every outcome to the callback on the
// process-wide dispatcher thread, never inside the call and never under the method's lock.
//
// TTask is a support::JobTask offering `get_result` (the results found so far). A concrete method
// supplies its class type and `method_search`, which must create `job` over a new task, run it
// with a completion that hands the task's `get_result` to `results_ready`, and return what `run`
// returned. `method_search` runs with the lock held and must not call back into the base.
template <typename TTask>
class BridgeDiscoveryMethodBase : public IBridgeDiscoveryMethod {
public:
    using Results = std::vector<std::shared_ptr<BridgeDiscoveryResult>>;
    using ResultsReady = std::function<void(const Results&)>;

    BridgeDiscoveryMethodBase() : dispatcher(true) {}

    // Stops a running search; its -303 report has run when the destructor returns.
    ~BridgeDiscoveryMethodBase() override { BridgeDiscoveryMethodBase::stop(); }

    void search(std::shared_ptr<IBridgeDiscoveryCallback> new_callback) override {
        std::lock_guard<std::mutex> lock(mutex);
        if (!new_callback) {
            support::log::Log::instance << support::log::Component::Wrapper << support::log::Level::Warning
                                        << "BridgeDiscoveryMethodBase: no callback defined " << support::log::endl;
            return;
        }
        callback = new_callback;
        if (job) {
            post_report(new_callback, {}, BridgeDiscoveryReturnCode::BUSY);
            return;
        }
        ResultsReady relay = [this, new_callback](const Results& results) {
            post_report(new_callback, results, BridgeDiscoveryReturnCode::SUCCESS);
        };
        if (!method_search(relay)) {
            post_report(new_callback, {}, BridgeDiscoveryReturnCode::BUSY);
        }
    }

    bool is_searching() override {
        std::lock_guard<std::mutex> lock(mutex);
        return job && job->state() == support::JobState::running;
    }

    void stop() override {
        std::lock_guard<std::mutex> lock(mutex);
        if (!job) {
            return;
        }
        // Past `running` the task has completed and its results are reported; cancelling then
        // only ends checks it no longer waits for.
        const bool reported = job->state() != support::JobState::running;
        if (!job->cancel() || reported) {
            return;
        }
        // The callback is taken now, under the lock, so the report never reads a field that a
        // concurrent search is replacing.
        auto* stopped_job = job.get();
        dispatcher.post([stopped_job, stopped_callback = callback] {
            auto task = stopped_job->get();
            Results results = task ? Results(task->get_result()) : Results();
            stopped_callback->on_search_result(results, BridgeDiscoveryReturnCode::STOPPED);
        });
    }

protected:
    virtual bool method_search(const ResultsReady& results_ready) = 0;

    std::unique_ptr<support::Job<TTask>> job;

private:
    void post_report(const std::shared_ptr<IBridgeDiscoveryCallback>& target, Results results,
                     BridgeDiscoveryReturnCode code) {
        dispatcher.post([target, results = std::move(results), code] { target->on_search_result(results, code); });
    }

    std::mutex mutex;
    std::shared_ptr<IBridgeDiscoveryCallback> callback;
    // Last member: destroyed first, so the reports it still holds run while the job lives.
    support::QueueDispatcher dispatcher;
};

}  // namespace qirsdk
