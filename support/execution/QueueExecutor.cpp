#include "support/execution/QueueExecutor.h"

#include "support/execution/QueueExecutorOperation.h"

#include <algorithm>
#include <set>
#include <utility>
#include <vector>

namespace support {

using Ticket = OperationalQueue::Ticket;

QueueExecutor::QueueExecutor() : QueueExecutor(Provider<std::shared_ptr<QueueExecutor>>::get()->get_queue()) {}

QueueExecutor::QueueExecutor(std::shared_ptr<OperationalQueue> queue) : impl(std::make_shared<Impl>()) {
    impl->queue = std::move(queue);
}

QueueExecutor::~QueueExecutor() {
    shutdown();
}

std::shared_ptr<OperationalQueue> QueueExecutor::get_queue() const {
    return impl->queue;
}

Operation QueueExecutor::execute(std::function<void()> function, OperationType type) {
    {
        std::lock_guard<std::mutex> lock(impl->mutex);
        if (impl->closed) {
            return Operation(std::make_shared<QueueExecutorOperation>());
        }
    }
    // The wrapper exists before its ticket does; the ticket is written into the cell once made.
    auto cell = std::make_shared<Ticket>();
    auto wrapper = [function = std::move(function), weak_impl = std::weak_ptr<Impl>(impl), cell] {
        function();
        unrecord(weak_impl, *cell);
    };
    // Once scheduled, the work may destroy this executor before execute returns (a dispatcher
    // freed from its own callback): from then on only locals are used.
    const auto queue = impl->queue;
    Ticket ticket = queue->create_ticket(std::move(wrapper));
    if (!ticket) {
        return Operation(std::make_shared<QueueExecutorOperation>());
    }
    *cell = ticket;
    bool scheduled = false;
    {
        std::lock_guard<std::mutex> lock(impl->mutex);
        if (!impl->closed) {
            // Recording and scheduling under one hold: the record exists before the work can run.
            impl->tickets.push_back({ticket, type == OperationType::NonCancelable});
            queue->schedule_ticket(ticket);
            scheduled = true;
        }
    }
    if (!scheduled) {
        queue->cancel_ticket(ticket);
    }
    return Operation(std::make_shared<QueueExecutorOperation>(queue, ticket, type));
}

void QueueExecutor::schedule(std::chrono::steady_clock::time_point time_point, std::function<void()> function,
                             OperationType type) {
    std::lock_guard<std::mutex> lock(impl->mutex);
    impl->task_schedule.add_task(time_point, std::move(function), type == OperationType::Cancelable);
    if (!impl->tick_subscription && !impl->closed) {
        impl->tick_subscription = impl->queue->get_thread_pool()->connect_tick([this] { run_due_tasks(); });
    }
}

void QueueExecutor::wait() {
    settle(SettleMode::Wait);
}

void QueueExecutor::cancel() {
    settle(SettleMode::Cancel);
}

void QueueExecutor::shutdown() {
    Subscription tick_subscription;
    {
        std::lock_guard<std::mutex> lock(impl->mutex);
        tick_subscription = std::move(impl->tick_subscription);
        impl->tick_subscription = Subscription();
        impl->closed = true;
    }
    // Disconnecting waits for a due-task check running on another thread, which needs the mutex.
    tick_subscription = Subscription();
    settle(SettleMode::Cancel);
}

void QueueExecutor::settle(SettleMode mode) {
    const auto& queue = impl->queue;
    std::set<Ticket> handled;
    for (;;) {
        std::vector<Impl::TicketInfo> snapshot;
        {
            std::lock_guard<std::mutex> lock(impl->mutex);
            // Records of work that is over (cancelled, or thrown before its wrapper unrecorded it).
            impl->tickets.remove_if([&queue](const Impl::TicketInfo& info) { return !queue->has_ticket(info.ticket); });
            for (const auto& info : impl->tickets) {
                if (handled.count(info.ticket) == 0) {
                    snapshot.push_back(info);
                }
            }
        }
        if (snapshot.empty()) {
            return;
        }
        if (mode == SettleMode::Cancel) {
            for (auto it = snapshot.rbegin(); it != snapshot.rend(); ++it) {
                if (!it->non_cancelable) {
                    queue->cancel_ticket(it->ticket);
                    handled.insert(it->ticket);
                }
            }
        }
        for (const auto& info : snapshot) {
            if (mode == SettleMode::Wait || info.non_cancelable) {
                queue->wait_ticket(info.ticket);
                handled.insert(info.ticket);
            }
        }
    }
}

void QueueExecutor::unrecord(const std::weak_ptr<Impl>& weak_impl, const Ticket& ticket) {
    auto locked = weak_impl.lock();
    if (!locked) {
        return;
    }
    std::lock_guard<std::mutex> lock(locked->mutex);
    // Records are kept oldest first, and work mostly finishes in that order.
    const auto it = std::find_if(locked->tickets.begin(), locked->tickets.end(),
                                 [&ticket](const Impl::TicketInfo& info) { return info.ticket == ticket; });
    if (it != locked->tickets.end()) {
        locked->tickets.erase(it);
    }
}

void QueueExecutor::run_due_tasks() {
    std::vector<detail::TaskSchedule::Task> due;
    {
        std::lock_guard<std::mutex> lock(impl->mutex);
        due = impl->task_schedule.filter_and_erase_tasks(std::chrono::steady_clock::now());
    }
    for (auto& [function, cancelable] : due) {
        execute(function, cancelable ? OperationType::Cancelable : OperationType::NonCancelable);
    }
}

}  // namespace support

std::shared_ptr<support::QueueExecutor>
default_object<std::shared_ptr<support::QueueExecutor>, support::detail::DefaultContext>::get() {
    return std::make_shared<support::QueueExecutor>(std::make_shared<support::OperationalQueue>());
}
