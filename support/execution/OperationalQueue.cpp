#include "support/execution/OperationalQueue.h"

#include "support/execution/Provider.h"
#include "support/threads/CallAndIgnoreException.h"

#include <algorithm>
#include <utility>

namespace support {

OperationalQueue::OperationalQueue() : OperationalQueue(Provider<std::shared_ptr<ThreadPool>>::get()) {}

OperationalQueue::OperationalQueue(std::shared_ptr<ThreadPool> thread_pool) : state(std::make_shared<State>()) {
    state->thread_pool = std::move(thread_pool);
}

OperationalQueue::~OperationalQueue() {
    std::vector<Descriptor> abandoned;
    std::shared_ptr<ThreadPool> pool;
    {
        Lock lock(state->mutex);
        if (state->closed) {
            return;
        }
        state->closed = true;
        state->work_available.notify_all();
        // On the queue's own thread the loop cannot end before the ticket that destroys the
        // queue returns; the loop task keeps the state (and the pool) until then.
        if (!runs_loop_on_this_thread(*state)) {
            state->loop_finished.wait(lock, [this] { return !state->loop_scheduled; });
            // The ending loop task may hold the last reference to the state; the pool must not be
            // released there, on one of its own workers.
            pool = std::move(state->thread_pool);
        }
        // Tickets that will never run: their waiters are released instead of blocking for good.
        for (auto it = state->tickets.begin(); it != state->tickets.end();) {
            if (is_ticket_running(*state, *it->second)) {
                ++it;
                continue;
            }
            abandoned.push_back(it->second);
            it = state->tickets.erase(it);
        }
        state->pending.clear();
    }
    for (auto& descriptor : abandoned) {
        descriptor->function = nullptr;
    }
    Lock lock(state->mutex);
    for (auto& descriptor : abandoned) {
        mark_finished(*state, *descriptor);
    }
}

OperationalQueue::Ticket OperationalQueue::create_ticket(std::function<void()> function) {
    auto descriptor = std::make_shared<TicketDescriptor>();
    descriptor->function = std::move(function);
    Ticket ticket(descriptor, &descriptor->handle);
    {
        std::lock_guard<std::mutex> lock(state->mutex);
        if (!state->closed) {
            state->tickets.emplace(&descriptor->handle, descriptor);
            return ticket;
        }
    }
    return {};  // the work is dropped with the descriptor, outside the lock
}

void OperationalQueue::schedule_ticket(const Ticket& ticket) {
    bool start_loop = false;
    {
        std::lock_guard<std::mutex> lock(state->mutex);
        if (state->closed) {
            return;
        }
        const auto descriptor = find_ticket(*state, ticket);
        if (!descriptor || descriptor->queued) {
            return;
        }
        descriptor->queued = true;
        state->pending.push_back(descriptor);
        state->work_available.notify_all();
        if (!state->loop_scheduled) {
            state->loop_scheduled = true;
            start_loop = true;
        }
    }
    if (start_loop) {
        schedule_processing_loop(state);
    }
}

void OperationalQueue::cancel_ticket(const Ticket& ticket) {
    auto shared_state = state;  // destroying the work below may run arbitrary code
    Descriptor descriptor;
    {
        Lock lock(shared_state->mutex);
        descriptor = find_ticket(*shared_state, ticket);
        if (!descriptor) {
            return;
        }
        if (is_ticket_running(*shared_state, *descriptor)) {
            lock.unlock();
            wait_ticket(ticket);
            return;
        }
        if (descriptor->queued) {
            auto& pending = shared_state->pending;
            pending.erase(std::remove(pending.begin(), pending.end(), descriptor), pending.end());
        }
        shared_state->tickets.erase(&descriptor->handle);
    }
    descriptor->function = nullptr;
    Lock lock(shared_state->mutex);
    mark_finished(*shared_state, *descriptor);
}

void OperationalQueue::wait_ticket(const Ticket& ticket) {
    auto shared_state = state;  // the queue may be destroyed by a ticket run inline below
    State& s = *shared_state;
    Lock lock(s.mutex);
    const auto descriptor = find_ticket(s, ticket);
    if (!descriptor) {
        return;
    }
    if (!runs_loop_on_this_thread(s)) {
        ++s.finish_waiters;
        s.ticket_finished.wait(lock, [&descriptor] { return descriptor->finished; });
        --s.finish_waiters;
        return;
    }
    if (is_ticket_running(s, *descriptor)) {
        return;  // the ticket is this thread's own, or an outer one waiting inline
    }
    // The descriptor is held here, so its address cannot be reused by another ticket meanwhile.
    const _TicketHandle* awaited = &descriptor->handle;
    process_tickets(s, lock, [&s, awaited](Lock&) { return s.tickets.count(awaited) == 0; });
}

bool OperationalQueue::is_processing_thread() {
    std::lock_guard<std::mutex> lock(state->mutex);
    return runs_loop_on_this_thread(*state);
}

bool OperationalQueue::runs_loop_on_this_thread(const State& state) {
    return state.processing_thread == std::this_thread::get_id();
}

bool OperationalQueue::has_ticket(const Ticket& ticket) {
    std::lock_guard<std::mutex> lock(state->mutex);
    return find_ticket(*state, ticket) != nullptr;
}

bool OperationalQueue::process_until(std::function<bool()> predicate) {
    auto shared_state = state;
    Lock lock(shared_state->mutex);
    if (!runs_loop_on_this_thread(*shared_state)) {
        return false;
    }
    // The caller's predicate runs without the lock: it may well call back into the queue.
    process_tickets(*shared_state, lock, [&predicate](Lock& held) {
        held.unlock();
        const bool done = predicate();
        held.lock();
        return done;
    });
    return true;
}

std::size_t OperationalQueue::ticket_count() {
    std::lock_guard<std::mutex> lock(state->mutex);
    return state->tickets.size();
}

std::shared_ptr<ThreadPool> OperationalQueue::get_thread_pool() const {
    return state->thread_pool;
}

void OperationalQueue::schedule_processing_loop(const std::shared_ptr<State>& state) {
    auto future = state->thread_pool->add_task([state] { run_processing_loop(state); });
    if (future.valid()) {
        return;
    }
    // A stopping pool refused the loop: nothing will run it, so do not pretend one is scheduled.
    std::lock_guard<std::mutex> lock(state->mutex);
    state->loop_scheduled = false;
    state->loop_finished.notify_all();
}

void OperationalQueue::run_processing_loop(const std::shared_ptr<State>& state) {
    State& s = *state;
    Lock lock(s.mutex);
    s.processing_thread = std::this_thread::get_id();
    process_tickets(s, lock, [&s](Lock&) { return s.pending.empty() || s.closed; });
    // Still under the hold in which the loop found no work: a ticket scheduled from now on
    // sees the flag cleared and starts a new loop task.
    s.loop_scheduled = false;
    s.processing_thread = std::thread::id();
    s.loop_finished.notify_all();
}

void OperationalQueue::process_tickets(State& state, Lock& lock, const LockedPredicate& done) {
    while (!done(lock)) {
        state.work_available.wait(lock, [&state] { return !state.pending.empty() || state.closed; });
        if (state.closed) {
            return;
        }
        Descriptor descriptor = std::move(state.pending.front());
        state.pending.pop_front();
        state.running.push_back(descriptor.get());
        lock.unlock();

        call_and_ignore_exception(descriptor->function);
        // The loop is one long pool task; without this the tick (and the delayed work hanging on
        // it) would stall while one worker carries a long run of tickets.
        call_and_ignore_exception([&state] { state.thread_pool->emit_tick(); });

        lock.lock();
        state.running.pop_back();
        const bool finished_here = state.tickets.erase(&descriptor->handle) > 0;
        lock.unlock();
        // The work and whatever it captured go on this thread, before any waiter is released.
        descriptor->function = nullptr;
        lock.lock();
        if (finished_here) {
            mark_finished(state, *descriptor);
        }
    }
}

OperationalQueue::Descriptor OperationalQueue::find_ticket(State& state, const Ticket& ticket) {
    if (!ticket) {
        return nullptr;
    }
    const auto it = state.tickets.find(ticket.get());
    return it == state.tickets.end() ? nullptr : it->second;
}

bool OperationalQueue::is_ticket_running(State& state, const TicketDescriptor& descriptor) {
    return std::find(state.running.begin(), state.running.end(), &descriptor) != state.running.end();
}

void OperationalQueue::mark_finished(State& state, TicketDescriptor& descriptor) {
    descriptor.finished = true;
    if (state.finish_waiters > 0) {
        state.ticket_finished.notify_all();
    }
}

}  // namespace support
