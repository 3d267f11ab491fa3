#pragma once

#include "qirsdk/core/IBridgeDiscoveryMethod.h"
#include "support/execution/QueueExecutor.h"
#include "support/jobs/JobTask.h"

#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace qirsdk {

// One bridge search: runs its methods strictly one after another, in the order given, and merges
// what each delivers by ip text (a later record replaces an earlier one for the same ip). A stop
// keeps what the methods before the running one delivered; the stopped method's report is not
// merged.
class BridgeDiscoveryTask : public support::JobTask, public std::enable_shared_from_this<BridgeDiscoveryTask> {
public:
    using Results = std::vector<std::shared_ptr<BridgeDiscoveryResult>>;

    explicit BridgeDiscoveryTask(std::vector<std::unique_ptr<IBridgeDiscoveryMethod>>& methods);

    void execute(std::function<void()> done) override;
    // Stops the running method and drops the ones not yet run; done is not called.
    void stop() override;

    // Every merged result, in no defined order.
    Results get_result() const;

private:
    void start_next_search_method();
    void search_method_done(const Results& delivered);
    void merge(const Results& delivered);

    support::QueueExecutor executor;
    std::deque<std::unique_ptr<IBridgeDiscoveryMethod>> methods;
    // The merges run on the executor, while `get_result` may be read from the stopping thread.
    mutable std::mutex results_mutex;
    std::unordered_map<std::string, std::shared_ptr<BridgeDiscoveryResult>> results;
    std::function<void()> done;
};

}  // namespace qirsdk
