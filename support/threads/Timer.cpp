#include "support/threads/Timer.h"

#include "support/helpers/MakeUnique.h"
#include "support/threads/CallAndIgnoreException.h"

#include <chrono>
#include <utility>

namespace support {

Timer::Timer(std::uint32_t interval_ms, std::function<void()> callback)
    : Timer(interval_ms, std::move(callback), false, false) {}

Timer::Timer(std::uint32_t interval_ms, std::function<void()> callback, bool repeat, bool fire_at_start)
    : thread(support::make_unique<Thread>()), state(std::make_shared<State>()) {
    state->interval_ms = interval_ms;
    state->repeat = repeat;
    state->fire_at_start = fire_at_start;
    state->callback = std::move(callback);
}

Timer::~Timer() {
    stop();
}

void Timer::start() {
    std::unique_lock<std::mutex> lock(state->start_mutex);
    if (state->started && state->stop_requested && !on_timer_thread()) {
        wait_for_loop_end(lock);  // a stopped loop is finishing: start anew once it has
    }
    if (state->started) {
        return;
    }
    // Not running, so any request still set belongs to a run that is over.
    state->stop_requested = false;
    thread = support::make_unique<Thread>([shared = state] { run_loop(*shared); });
    state->loop_thread = thread->get_id();
    state->started = true;
}

void Timer::stop() {
    std::unique_lock<std::mutex> start_lock(state->start_mutex);
    // Under start_mutex the loop's final reset cannot slip in between the test and the request,
    // so a request is only made while a loop is there to consume it.
    if (state->started) {
        std::lock_guard<std::mutex> wait_lock(state->wait_mutex);
        state->stop_requested = true;
        state->wait_condition.notify_one();
    }
    const bool from_callback = on_timer_thread();
    start_lock.unlock();
    thread->join();  // from the callback this detaches: a thread cannot join itself
    if (!from_callback) {
        start_lock.lock();
        wait_for_loop_end(start_lock);
    }
}

bool Timer::on_timer_thread() const {
    return state->started && state->loop_thread == std::this_thread::get_id();
}

void Timer::wait_for_loop_end(std::unique_lock<std::mutex>& start_lock) {
    state->loop_ended.wait(start_lock, [this] { return !state->started; });
}

std::uint32_t Timer::get_interval() const {
    return state->interval_ms;
}

bool Timer::is_repeating() const {
    return state->repeat;
}

void Timer::fire(State& state) {
    // The callback must not throw; if it does anyway, the timer keeps its schedule.
    call_and_ignore_exception(state.callback);
}

void Timer::run_loop(State& state) {
    if (!state.stop_requested && state.fire_at_start) {
        fire(state);
    }
    while (!state.stop_requested) {
        {
            std::unique_lock<std::mutex> lock(state.wait_mutex);
            state.wait_condition.wait_for(lock, std::chrono::milliseconds(state.interval_ms),
                                          [&state] { return state.stop_requested.load(); });
        }
        if (!state.stop_requested) {
            fire(state);
        }
        if (!state.repeat) {
            break;
        }
    }
    std::lock_guard<std::mutex> lock(state.start_mutex);
    state.started = false;
    state.stop_requested = false;
    state.loop_ended.notify_all();
}

}  // namespace support
