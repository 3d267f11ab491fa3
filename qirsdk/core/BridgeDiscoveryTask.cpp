#include "qirsdk/core/BridgeDiscoveryTask.h"

#include "qirsdk/core/BridgeDiscoveryCallback.h"
#include "support/execution/DeleteLater.h"
#include "support/log/Log.h"

namespace qirsdk {

namespace {

using support::log::Component;
using support::log::Level;
using support::log::Log;

}  // namespace

BridgeDiscoveryTask::BridgeDiscoveryTask(std::vector<std::unique_ptr<IBridgeDiscoveryMethod>>& given) {
    for (auto& method : given) {
        methods.push_back(std::move(method));
    }
}

void BridgeDiscoveryTask::execute(std::function<void()> done_function) {
    done = std::move(done_function);
    start_next_search_method();
}

void BridgeDiscoveryTask::start_next_search_method() {
    if (methods.empty()) {
        Log::instance << Component::Core << Level::Debug << "BridgeDiscovery: done searching; calling callback"
                      << support::log::endl;
        done();
        return;
    }
    auto& method = methods.front();
    Log::instance << Component::Core << Level::Debug << "BridgeDiscovery: perform search method "
                  << method->get_class_type() << support::log::endl;
    // The method may deliver after this task is gone: the delivery only reaches a live task.
    std::weak_ptr<BridgeDiscoveryTask> weak_task = weak_from_this();
    auto callback =
        std::make_shared<BridgeDiscoveryCallback>([weak_task](const Results& delivered, BridgeDiscoveryReturnCode) {
            auto task = weak_task.lock();
            if (!task) {
                return;
            }
            task->executor.execute(
                [weak_task, delivered] {
                    auto live = weak_task.lock();
                    if (!live) {
                        return;
                    }
                    for (const auto& result : delivered) {
                        Log::instance << Component::Core << Level::Debug
                                      << "BridgeDiscovery: result found -> unique id: " << result->get_unique_id()
                                      << ", ip: " << result->get_ip() << ", model ID: " << result->get_model_id()
                                      << support::log::endl;
                    }
                    live->search_method_done(delivered);
                },
                support::Executor::OperationType::Cancelable);
        });
    method->search(callback);
}

void BridgeDiscoveryTask::search_method_done(const Results& delivered) {
    if (methods.empty()) {
        return;
    }
    merge(delivered);
    Log::instance << Component::Core << Level::Debug << "BridgeDiscovery: done performing search method "
                  << methods.front()->get_class_type()
                  << "; total results found: " << static_cast<long long>(delivered.size()) << support::log::endl;
    methods.pop_front();
    start_next_search_method();
}

void BridgeDiscoveryTask::stop() {
    if (methods.empty()) {
        return;
    }
    methods.front()->stop();
    // A stopped method waits in its destructor for its stop report on the dispatcher thread. That
    // thread may itself be waiting for this job (a stop requested from a result callback), so the
    // methods are destroyed elsewhere, never on this step.
    while (!methods.empty()) {
        support::delete_later(methods.front().release());
        methods.pop_front();
    }
}

void BridgeDiscoveryTask::merge(const Results& delivered) {
    std::lock_guard<std::mutex> lock(results_mutex);
    for (const auto& result : delivered) {
        results[result->get_ip()] = result;
    }
}

BridgeDiscoveryTask::Results BridgeDiscoveryTask::get_result() const {
    std::lock_guard<std::mutex> lock(results_mutex);
    Results merged;
    merged.reserve(results.size());
    for (const auto& entry : results) {
        merged.push_back(entry.second);
    }
    return merged;
}

}  // namespace qirsdk
