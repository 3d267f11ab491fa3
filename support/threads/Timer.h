#pragma once

#include "support/threads/Thread.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace support {

// Calls a function after an interval, once or repeatedly, on a thread of its own. Each wait is a
// full interval counted from the end of the previous call. start, stop and destruction belong to
// the owner and must not overlap one another.
class Timer {
public:
    // A one-shot timer.
    Timer(std::uint32_t interval_ms, std::function<void()> callback);
    // With fire_at_start, the callback also runs as soon as the timer thread begins.
    Timer(std::uint32_t interval_ms, std::function<void()> callback, bool repeat, bool fire_at_start);
    Timer(const Timer&) = delete;
    Timer& operator=(const Timer&) = delete;
    ~Timer();

    // Starts the timer thread unless one is running.
    void start();
    // Ends the timer thread and waits for it (after the callback in progress has returned).
    // On an idle timer it does nothing: no stop request is left for the next start.
    void stop();

    std::uint32_t get_interval() const;
    bool is_repeating() const;

private:
    // What the timer thread uses; the thread shares it, so that stopping or destroying the timer
    // from inside its own callback (which cannot join itself) leaves nothing dangling.
    struct State {
        std::mutex wait_mutex;
        std::condition_variable wait_condition;
        std::atomic<bool> started{false};
        std::mutex start_mutex;
        // Signalled by the loop's final reset; lets an owner wait for a loop it cannot join
        // (one that was stopped from inside its own callback and so detached).
        std::condition_variable loop_ended;
        std::thread::id loop_thread;
        std::uint32_t interval_ms = 0;
        bool repeat = false;
        bool fire_at_start = false;
        std::atomic<bool> stop_requested{false};
        std::function<void()> callback;
    };

    static void run_loop(State& state);
    bool on_timer_thread() const;
    void wait_for_loop_end(std::unique_lock<std::mutex>& start_lock);
    static void fire(State& state);

    std::unique_ptr<Thread> thread;
    std::shared_ptr<State> state;
};

}  // namespace support
