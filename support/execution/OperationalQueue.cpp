#include "support/execution/OperationalQueue.h"

#include "support/execution/Provider.h"
#include "support/threads/CallAndIgnoreException.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace support {

OperationalQueue::OperationalQueue() : OperationalQueue(Provider<std::shared_ptr<ThreadPool>>::get()) {}

OperationalQueue::OperationalQueue(std::shared_ptr<ThreadPool> thread_pool) : state(std::make_shared<State>()) {
    state->thread_pool = std::move(thread_pool);
}

OperationalQueue::~OperationalQueue() {
    std::vector<Descriptor> abandoned;
    std::shared_ptr<ThreadPool> pool;
    {
        std::unique_lock<std::mutex> lock(state->mutex);
        if (state->closed) {
            return;
        }
        state->closed = true;
        state->work_available.notify_all();
        // On the queue's own thread the loop cannot end before the ticket that destroys the
        // queue returns; the loop task keeps the state (and the pool) until then.
        if (state->processing_thread != std::this_thread::get_id()) {
            state->loop_finished.wait(lock, [this] { return !state->loop_scheduled; });
            // The ending loop task may hold the last reference to the state; the pool must not be
            // released there, on one of its own workers.
            pool = std::move(state->thread_pool);
        }
        // Tickets that will never run: their waiters are released instead of blocking for good.
        for (auto it = state->tickets.begin(); it != state->tickets.end();) {
            if (is_ticket_running(*state, it->second)) {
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
        descriptor->promise.set_value();
    }
}

OperationalQueue::Ticket OperationalQueue::create_ticket(std::function<void()> function) {
    auto descriptor = std::make_shared<TicketDescriptor>();
    descriptor->handle = std::make_shared<_TicketHandle>();
    descriptor->function = std::move(function);
    descriptor->future = descriptor->promise.get_future().share();
    std::lock_guard<std::mutex> lock(state->mutex);
    if (state->closed) {
        return {};
    }
    state->tickets.emplace(descriptor->handle, descriptor);
    return descriptor->handle;
}

void OperationalQueue::schedule_ticket(const Ticket& ticket) {
    bool start_loop = false;
    {
        std::lock_guard<std::mutex> lock(state->mutex);
        if (state->closed) {
            return;
        }
        const auto it = state->tickets.find(ticket);
        if (it == state->tickets.end() || it->second->queued) {
            return;
        }
        it->second->queued = true;
        state->pending.push_back(it->second);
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
    Descriptor descriptor;
    {
        std::unique_lock<std::mutex> lock(state->mutex);
        const auto it = state->tickets.find(ticket);
        if (it == state->tickets.end()) {
            return;
        }
        descriptor = it->second;
        if (is_ticket_running(*state, descriptor)) {
            lock.unlock();
            wait_ticket(ticket);
            return;
        }
        state->pending.remove(descriptor);
        state->tickets.erase(it);
    }
    descriptor->function = nullptr;
    descriptor->promise.set_value();
}

void OperationalQueue::wait_ticket(const Ticket& ticket) {
    auto shared_state = state;  // the queue may be destroyed by a ticket run inline below
    Descriptor descriptor;
    bool on_processing_thread = false;
    bool running = false;
    {
        std::lock_guard<std::mutex> lock(shared_state->mutex);
        const auto it = shared_state->tickets.find(ticket);
        if (it == shared_state->tickets.end()) {
            return;
        }
        descriptor = it->second;
        on_processing_thread = shared_state->processing_thread == std::this_thread::get_id();
        running = on_processing_thread && is_ticket_running(*shared_state, descriptor);
    }
    if (!on_processing_thread) {
        descriptor->future.wait();
        return;
    }
    if (running) {
        return;  // the ticket is this thread's own, or an outer one waiting inline
    }
    process_tickets(shared_state, [&shared_state, &ticket] {
        std::lock_guard<std::mutex> lock(shared_state->mutex);
        return shared_state->tickets.find(ticket) == shared_state->tickets.end();
    });
}

bool OperationalQueue::has_ticket(const Ticket& ticket) {
    std::lock_guard<std::mutex> lock(state->mutex);
    return state->tickets.find(ticket) != state->tickets.end();
}

bool OperationalQueue::process_until(std::function<bool()> predicate) {
    auto shared_state = state;
    if (!is_processing_thread(*shared_state)) {
        return false;
    }
    process_tickets(shared_state, predicate);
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
    {
        std::lock_guard<std::mutex> lock(state->mutex);
        state->processing_thread = std::this_thread::get_id();
    }
    const std::function<bool()> idle_or_closed = [&state] {
        std::lock_guard<std::mutex> lock(state->mutex);
        return state->pending.empty() || state->closed;
    };
    for (;;) {
        process_tickets(state, idle_or_closed);
        std::lock_guard<std::mutex> lock(state->mutex);
        state->loop_scheduled = !(state->pending.empty() || state->closed);
        if (state->loop_scheduled) {
            continue;
        }
        state->processing_thread = std::thread::id();
        state->loop_finished.notify_all();
        return;
    }
}

void OperationalQueue::process_tickets(const std::shared_ptr<State>& state, const std::function<bool()>& predicate) {
    while (!predicate()) {
        Descriptor descriptor;
        {
            std::unique_lock<std::mutex> lock(state->mutex);
            state->work_available.wait(lock, [&state] { return !state->pending.empty() || state->closed; });
            if (state->closed) {
                return;
            }
            descriptor = std::move(state->pending.front());
            state->pending.pop_front();
            state->running.push_back(descriptor);
        }
        call_and_ignore_exception(descriptor->function);
        // The loop is one long pool task; without this the tick (and the delayed work hanging on
        // it) would stall while one worker carries a long run of tickets.
        call_and_ignore_exception([&state] { state->thread_pool->emit_tick(); });
        bool finished_here = false;
        {
            std::lock_guard<std::mutex> lock(state->mutex);
            state->running.pop_back();
            finished_here = state->tickets.erase(descriptor->handle) > 0;
        }
        descriptor->function = nullptr;
        if (finished_here) {
            descriptor->promise.set_value();
        }
    }
}

bool OperationalQueue::is_processing_thread(State& state) {
    std::lock_guard<std::mutex> lock(state.mutex);
    return state.processing_thread == std::this_thread::get_id();
}

bool OperationalQueue::is_ticket_running(State& state, const Descriptor& descriptor) {
    return std::find(state.running.begin(), state.running.end(), descriptor) != state.running.end();
}

}  // namespace support
