#pragma once

#include "support/execution/Executor.h"
#include "support/execution/OperationalQueue.h"
#include "support/execution/Provider.h"
#include "support/execution/TaskSchedule.h"
#include "support/threads/Subscription.h"

#include <list>
#include <memory>
#include <mutex>

namespace support {

// Runs work as tickets on a serial operational queue. Many executors may share one queue; each
// keeps its own record of the tickets it issued, so its wait, cancel and shutdown touch only its
// own work. They may also be called from work running on that queue: the queue then runs the
// awaited tickets inline. Delayed work is checked on the tick of the queue's thread pool.
class QueueExecutor : public Executor {
public:
    // Shares the queue of the process-wide default executor (the "global-tp" pool).
    QueueExecutor();
    explicit QueueExecutor(std::shared_ptr<OperationalQueue> queue);
    // Shuts down: pending cancelable work is dropped, the rest is waited for.
    ~QueueExecutor() override;

    Operation execute(std::function<void()> function, OperationType type) override;
    void schedule(std::chrono::steady_clock::time_point time_point, std::function<void()> function,
                  OperationType type) override;
    void wait() override;
    void cancel() override;
    void shutdown() override;

    std::shared_ptr<OperationalQueue> get_queue() const;

private:
    struct Impl {
        struct TicketInfo {
            OperationalQueue::Ticket ticket;
            bool non_cancelable = false;
        };

        std::list<TicketInfo> tickets;
        std::shared_ptr<OperationalQueue> queue;
        std::mutex mutex;
        detail::TaskSchedule task_schedule;
        bool closed = false;
        Subscription tick_subscription;
    };

    enum class SettleMode { Wait, Cancel };

    // Removes the record of a finished ticket, when the executor still exists.
    static void unrecord(const std::weak_ptr<Impl>& weak_impl, const OperationalQueue::Ticket& ticket);
    void settle(SettleMode mode);
    void run_due_tasks();

    std::shared_ptr<Impl> impl;
};

}  // namespace support

// The process-wide default executor, over its own queue on the "global-tp" pool.
template <>
struct default_object<std::shared_ptr<support::QueueExecutor>, support::detail::DefaultContext> {
    static std::shared_ptr<support::QueueExecutor> get();
};
