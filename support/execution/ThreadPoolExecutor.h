#pragma once

#include "support/execution/Executor.h"
#include "support/execution/TaskSchedule.h"
#include "support/threads/ConditionVariable.h"
#include "support/threads/IOperation.h"
#include "support/threads/Subscription.h"
#include "support/threads/ThreadPool.h"

#include <cstdint>
#include <future>
#include <memory>
#include <mutex>
#include <vector>

namespace support {

// Runs every executed function as a task of its own on a thread pool, so the functions of one
// executor run concurrently. Delayed work is handed to `execute` on the pool's tick. None of
// wait, cancel, shutdown or destruction may be called from a function this executor runs.
class ThreadPoolExecutor : public Executor {
public:
    // What destruction does with work still outstanding.
    enum DestructionPolicy : std::int32_t {
        CancelOnDestruction = 0,  // cancel what can be cancelled, wait for the rest
        WaitOnDestruction = 1,    // wait for everything
        DetachOnDestruction = 2,  // leave it to the pool (also any other value)
    };

    class Operation : public IOperation {
    public:
        enum State : std::int32_t { NotStarted = 0, Started = 1, Cancelled = 2 };

        Operation(std::shared_ptr<std::mutex> mutex, Executor::OperationType type);

        void wait() override;
        bool is_cancelable() const override;
        // Keeps a function that has not started from running, then waits until its task has
        // passed through the pool. Throws for a non-cancelable operation.
        void cancel() override;

        void set_future(std::future<void> future);
        State get_state() const { return state; }
        void set_state(State value) { state = value; }

    private:
        std::shared_ptr<std::mutex> mutex;
        State state = NotStarted;
        std::shared_future<void> future;
        Executor::OperationType type;
    };

    // On the process-wide "global-tp" pool.
    explicit ThreadPoolExecutor(std::int32_t destruction_policy);
    ThreadPoolExecutor(std::shared_ptr<ThreadPool> thread_pool, std::int32_t destruction_policy);
    ~ThreadPoolExecutor() override;

    support::Operation execute(std::function<void()> function, OperationType type) override;
    void schedule(std::chrono::steady_clock::time_point time_point, std::function<void()> function,
                  OperationType type) override;
    void wait() override;
    void cancel() override;
    void shutdown() override;

    std::shared_ptr<ThreadPool> get_thread_pool() const;

private:
    struct SharedData {
        std::shared_ptr<std::mutex> mutex = std::make_shared<std::mutex>();
        std::vector<std::shared_ptr<Operation>> operations;
        detail::TaskSchedule schedule;
    };

    static void run_task(const std::shared_ptr<SharedData>& data, const std::weak_ptr<Operation>& weak_operation,
                         const std::function<void()>& function);
    void close(std::int32_t policy);
    std::vector<std::shared_ptr<Operation>> take_operations();
    void settle(bool cancel_cancelable);
    void run_due_tasks();

    std::shared_ptr<SharedData> shared_data;
    std::shared_ptr<ThreadPool> pool;
    ConditionVariable<int> pending_calls{0};
    bool shut_down = false;
    Subscription tick_subscription;
    std::int32_t destruction_policy;
};

}  // namespace support
