#pragma once

#include "support/threads/ConditionVariable.h"
#include "support/threads/Operation.h"

#include <atomic>
#include <cstddef>
#include <functional>
#include <map>
#include <mutex>
#include <thread>

namespace support {

// Runs each posted function at once on the posting thread and counts the runs in progress, so
// that shutdown() can wait for runs on other threads. One dispatcher per connected callback.
class SynchronousDispatcher {
public:
    SynchronousDispatcher() = default;
    SynchronousDispatcher(const SynchronousDispatcher&) = delete;
    SynchronousDispatcher& operator=(const SynchronousDispatcher&) = delete;

    // Runs the function unless the dispatcher has been shut down; always returns an empty
    // operation. An exception from the function passes on after the run has been accounted for.
    Operation post(std::function<void()> function);

    // Final: no run starts after this returns. Waits for runs on other threads; returns at once
    // when called from inside a run of this dispatcher.
    void shutdown();

private:
    bool enter();
    void leave();

    std::atomic<bool> running{true};
    std::mutex mutex;
    // Threads inside post() with the depth of their nested runs.
    std::map<std::thread::id, std::size_t> active_threads;
    ConditionVariable<unsigned long> in_flight{0};
};

}  // namespace support
