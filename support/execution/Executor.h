#pragma once

#include "support/threads/Operation.h"

#include <chrono>
#include <cstdint>
#include <functional>

namespace support {

// Hands work to another thread, or defers it, without telling how it runs.
class Executor {
public:
    // Whether a piece of work may still be stopped once handed over.
    enum class OperationType : std::int32_t {
        Cancelable = 0,
        NonCancelable = 1,
    };

    Executor() = default;
    Executor(const Executor&) = delete;
    Executor& operator=(const Executor&) = delete;
    virtual ~Executor() = default;

    // Accepts the work; the handle waits for or cancels this one piece. After shutdown the work
    // never runs and the handle refers to nothing.
    virtual Operation execute(std::function<void()> function, OperationType type) = 0;
    // Runs the work once the steady clock has reached the time point (checked on the pool's tick,
    // so usually up to a second later). Scheduled work cannot be waited for or cancelled alone.
    virtual void schedule(std::chrono::steady_clock::time_point time_point, std::function<void()> function,
                          OperationType type) = 0;
    // Returns when every executed piece that has not finished has finished or been cancelled.
    virtual void wait() = 0;
    // Stops cancelable work that has not started and waits for the rest.
    virtual void cancel() = 0;
    // Closes the executor for good (delayed work never runs), then cancels.
    virtual void shutdown() = 0;
};

}  // namespace support
