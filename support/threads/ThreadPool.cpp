#include "support/threads/ThreadPool.h"

#include "support/helpers/MakeUnique.h"

namespace support {

ThreadPool::State::State(bool drain, std::chrono::microseconds idle_spin)
    : drain(drain), idle_spin(idle_spin), last_tick(std::chrono::steady_clock::now()), tick_interval(1000) {}

ThreadPool::ThreadPool(std::size_t thread_count, bool drain, const std::string& name,
                       std::chrono::microseconds idle_spin)
    : state(std::make_shared<State>(drain, idle_spin)) {
    threads.reserve(thread_count);
    for (std::size_t i = 0; i < thread_count; ++i) {
        const std::string worker_name = name.empty() ? std::string() : name + "-" + std::to_string(i + 1);
        // When a later worker cannot start, the ones already running are stopped and joined
        // before the error passes on (joining them without the stop flag would block).
        try {
            threads.push_back(support::make_unique<Thread>(worker_name, [shared = state] { worker_loop(*shared); }));
        } catch (...) {
            {
                std::lock_guard<std::mutex> lock(state->mutex);
                state->stopping = true;
                state->condition.notify_all();
            }
            threads.clear();
            throw;
        }
    }
}

ThreadPool::~ThreadPool() {
    {
        std::lock_guard<std::mutex> lock(state->mutex);
        state->stopping = true;
        state->condition.notify_all();
    }
    for (auto& thread : threads) {
        thread->join();  // on the pool's own worker this detaches; that worker ends by itself
    }
    threads.clear();
}

bool ThreadPool::enqueue(std::function<void()> task) {
    std::lock_guard<std::mutex> lock(state->mutex);
    if (state->stopping) {
        return false;
    }
    state->tasks.push_back(std::move(task));
    state->queued.store(state->tasks.size(), std::memory_order_release);
    state->condition.notify_one();
    return true;
}

Subscription ThreadPool::connect_tick(std::function<void()> callback) {
    return state->tick_signal.connect(std::move(callback));
}

void ThreadPool::emit_tick() {
    emit_tick(*state);
}

void ThreadPool::set_tick_interval(std::chrono::milliseconds interval) {
    state->tick_interval = interval.count();
}

void ThreadPool::emit_tick(State& state) {
    bool due = false;
    {
        std::lock_guard<std::mutex> lock(state.tick_mutex);
        const auto now = std::chrono::steady_clock::now();
        const std::chrono::milliseconds interval(state.tick_interval.load());
        if (state.last_tick + interval < now) {
            state.last_tick = now;
            due = true;
        }
    }
    if (due) {
        state.tick_signal();
    }
}

void ThreadPool::poll_for_task(State& state, std::unique_lock<std::mutex>& lock, HandOffSpin& spin) {
    lock.unlock();
    spin.poll([&state] { return state.queued.load(std::memory_order_acquire) != 0 || state.stopping; });
    lock.lock();
}

void ThreadPool::worker_loop(State& state) {
    HandOffSpin spin(state.idle_spin, 2 * state.idle_spin);
    const bool spins = state.idle_spin.count() > 0;
    std::unique_lock<std::mutex> lock(state.mutex);
    for (;;) {
        if (state.stopping && (state.tasks.empty() || !state.drain)) {
            return;
        }
        if (spins) {
            poll_for_task(state, lock, spin);
        }
        const std::chrono::milliseconds interval(state.tick_interval.load());
        state.condition.wait_for(lock, interval, [&] { return !state.tasks.empty() || state.stopping; });
        if (spins) {
            spin.woke();
        }
        std::function<void()> task;
        if (!state.tasks.empty()) {
            task = std::move(state.tasks.front());
            state.tasks.pop_front();
            state.queued.store(state.tasks.size(), std::memory_order_relaxed);
        }
        lock.unlock();
        if (task) {
            call_and_ignore_exception(task);
            task = nullptr;
        }
        // A throwing tick callback must not end the worker (and with it the process).
        call_and_ignore_exception([&state] { emit_tick(state); });
        lock.lock();
    }
}

}  // namespace support
