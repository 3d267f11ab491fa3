#include "support/execution/SynchronousExecutor.h"

#include <utility>

namespace support {

namespace {

// Lowers the count of running inline calls also when the function throws, so that a later
// wait or shutdown does not block for good.
class PendingGuard {
public:
    PendingGuard(std::mutex& mutex, std::uint64_t& pending, std::condition_variable& idle)
        : mutex(mutex), pending(pending), idle(idle) {}
    PendingGuard(const PendingGuard&) = delete;
    PendingGuard& operator=(const PendingGuard&) = delete;
    ~PendingGuard() {
        std::lock_guard<std::mutex> lock(mutex);
        --pending;
        idle.notify_all();
    }

private:
    std::mutex& mutex;
    std::uint64_t& pending;
    std::condition_variable& idle;
};

}  // namespace

SynchronousExecutor::SynchronousExecutor(std::shared_ptr<ThreadPool> pool)
    : scheduler(std::move(pool), ThreadPoolExecutor::CancelOnDestruction) {}

Operation SynchronousExecutor::execute(std::function<void()> function, OperationType) {
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (!running) {
            return {};
        }
        ++pending;
    }
    PendingGuard guard(mutex, pending, idle);
    function();
    return {};
}

void SynchronousExecutor::schedule(std::chrono::steady_clock::time_point time_point, std::function<void()> function,
                                   OperationType type) {
    scheduler.schedule(time_point, std::move(function), type);
}

void SynchronousExecutor::wait() {
    std::unique_lock<std::mutex> lock(mutex);
    idle.wait(lock, [this] { return pending == 0; });
}

void SynchronousExecutor::cancel() {
    wait();
}

void SynchronousExecutor::shutdown() {
    {
        std::lock_guard<std::mutex> lock(mutex);
        running = false;
    }
    wait();
}

}  // namespace support
