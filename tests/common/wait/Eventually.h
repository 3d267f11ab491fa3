#pragma once

#include <algorithm>
#include <chrono>
#include <thread>

namespace corvane::test {

// Checks `condition` until it holds or `timeout` has passed, and calls `pause(interval)` between
// two checks. The intervals start at a millisecond, so a condition that is about to hold is seen at
// once, and double up to `poll`, so a condition that is costly to ask (another process, a command
// line tool) is not asked too often. The condition gets a last look when the time is up.
template <typename Condition, typename Pause>
bool PollUntil(Condition&& condition, std::chrono::milliseconds timeout, std::chrono::milliseconds poll,
               Pause&& pause) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    auto interval = std::min(std::chrono::milliseconds(1), poll);
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= deadline) {
            return condition();
        }
        pause(interval);
        interval = std::min(interval * 2, poll);
    }
    return true;
}

// Waits on the calling thread, without running its Qt events, until `condition` holds (true) or
// `timeout` has passed (false). For conditions that other threads or processes decide; a test that
// needs its own thread's event loop meanwhile uses TestQt::RunEventsUntil.
template <typename Condition>
bool Eventually(Condition&& condition, std::chrono::milliseconds timeout = std::chrono::seconds(10),
                std::chrono::milliseconds poll = std::chrono::milliseconds(20)) {
    return PollUntil(condition, timeout, poll,
                     [](std::chrono::milliseconds interval) { std::this_thread::sleep_for(interval); });
}

}  // namespace corvane::test
