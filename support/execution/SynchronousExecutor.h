#pragma once

#include "support/execution/Executor.h"
#include "support/execution/ThreadPoolExecutor.h"
#include "support/threads/ThreadPool.h"

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>

namespace support {

// Runs executed work at once on the calling thread; delayed work goes to an inner thread-pool
// executor on the given pool. wait, cancel and shutdown concern the inline work only, and must
// not be called from inside it.
class SynchronousExecutor : public Executor {
public:
    explicit SynchronousExecutor(std::shared_ptr<ThreadPool> pool);
    // Destroys the inner executor first: delayed work that has not started never runs.
    ~SynchronousExecutor() override = default;

    // Runs the function before returning (unless shut down); an exception it throws passes on to
    // the caller. The result is always an empty operation.
    Operation execute(std::function<void()> function, OperationType type) override;
    void schedule(std::chrono::steady_clock::time_point time_point, std::function<void()> function,
                  OperationType type) override;
    // Returns once no inline function is running.
    void wait() override;
    void cancel() override;
    // Stops inline execution for good, then waits.
    void shutdown() override;

private:
    std::mutex mutex;
    bool running = true;
    std::uint64_t pending = 0;
    std::condition_variable idle;
    ThreadPoolExecutor scheduler;
};

}  // namespace support
