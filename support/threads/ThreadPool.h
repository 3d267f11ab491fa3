#pragma once

#include "support/threads/CallAndIgnoreException.h"
#include "support/threads/HandOffSpin.h"
#include "support/threads/Signal.h"
#include "support/threads/Subscription.h"
#include "support/threads/Thread.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

namespace support {

// A fixed set of named workers taking tasks from one first-in, first-out queue. Every worker,
// after each task and after each idle wait, emits the pool's tick when an interval has passed.
class ThreadPool {
public:
    // Workers are named "<name>-1" ... "<name>-<count>", or left unnamed when name is empty.
    // With drain set, destruction first runs every task already queued. With an idle spin, a
    // worker that runs out of tasks polls for the next one for up to that long before it sleeps,
    // as long as tasks keep coming soon after (see HandOffSpin): for a pool that hands results
    // from thread to thread, where waking a sleeping worker would cost more than the task.
    ThreadPool(std::size_t thread_count, bool drain, const std::string& name,
               std::chrono::microseconds idle_spin = std::chrono::microseconds::zero());
    ThreadPool(const ThreadPool&) = delete;
    ThreadPool& operator=(const ThreadPool&) = delete;
    // Stops and joins the workers; tasks still queued (without drain) are dropped and their
    // futures report a broken promise.
    virtual ~ThreadPool();

    // Queues the call; the future delivers its result or exception. On a stopping pool nothing
    // is queued and the returned future is not valid.
    template <typename F, typename... Args>
    auto add_task(F&& callable, Args&&... args)
        -> std::future<std::invoke_result_t<std::decay_t<F>, std::decay_t<Args>...>>;

    Subscription connect_tick(std::function<void()> callback);
    // Emits the tick on the calling thread when it is due.
    void emit_tick();
    void set_tick_interval(std::chrono::milliseconds interval);

private:
    // Everything the workers touch. Workers share it, so that a pool released on one of its own
    // workers (against the rules) does not pull the state from under that worker.
    struct State {
        State(bool drain, std::chrono::microseconds idle_spin);

        std::deque<std::function<void()>> tasks;
        std::atomic<std::size_t> queued{0};  // the size of `tasks`, for polling without the lock
        std::mutex mutex;
        std::condition_variable condition;
        std::atomic<bool> stopping{false};
        const bool drain;
        const std::chrono::microseconds idle_spin;
        std::mutex tick_mutex;
        std::chrono::steady_clock::time_point last_tick;
        std::atomic<std::chrono::milliseconds::rep> tick_interval;
        TickSignal tick_signal;
    };

    static void worker_loop(State& state);
    static void poll_for_task(State& state, std::unique_lock<std::mutex>& lock, HandOffSpin& spin);
    static void emit_tick(State& state);
    bool enqueue(std::function<void()> task);

    std::shared_ptr<State> state;
    std::vector<std::unique_ptr<Thread>> threads;
};

template <typename F, typename... Args>
auto ThreadPool::add_task(F&& callable, Args&&... args)
    -> std::future<std::invoke_result_t<std::decay_t<F>, std::decay_t<Args>...>> {
    using Result = std::invoke_result_t<std::decay_t<F>, std::decay_t<Args>...>;
    auto task = std::make_shared<std::packaged_task<Result()>>(
        [callable = std::forward<F>(callable), arguments = std::make_tuple(std::forward<Args>(args)...)]() mutable {
            return std::apply(callable, std::move(arguments));
        });
    auto future = task->get_future();
    if (!enqueue([task = std::move(task)] { (*task)(); })) {
        return {};
    }
    return future;
}

}  // namespace support
