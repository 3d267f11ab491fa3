#pragma once

#include "support/execution/Provider.h"
#include "support/execution/SchedulerEntry.h"
#include "support/execution/SchedulerTask.h"
#include "support/threads/Timer.h"

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace support {

// Runs identified one-shot and periodic tasks from one polling timer, on the timer's thread and
// outside the scheduler's lock. At most one entry per id: adding an id again replaces the entry.
// Times are wall-clock milliseconds; a task runs at the first poll at or after its time.
class Scheduler {
public:
    // The time in milliseconds since the system clock's epoch.
    using Clock = std::function<std::int64_t()>;

    explicit Scheduler(std::uint32_t polling_interval);
    // Reads the time from `clock` instead of the system clock (a test's clock that it moves itself).
    Scheduler(std::uint32_t polling_interval, Clock clock);
    Scheduler(const Scheduler&) = delete;
    Scheduler& operator=(const Scheduler&) = delete;
    // Stops first; entries still present never run.
    virtual ~Scheduler();

    // Schedules the task for now plus its interval.
    virtual void add(const SchedulerTask& task);
    // Schedules the task for a wall-clock time, in milliseconds since the system clock's epoch.
    virtual void add(SchedulerTask task, std::chrono::milliseconds time);
    // A copy of the task with that id: a tick or another thread may drop the stored entry at any
    // moment, so no reference into the list is handed out.
    virtual std::optional<SchedulerTask> find(int id);
    virtual std::size_t size();
    virtual void remove(int id);
    virtual void clear();
    virtual void start();
    // Stops the timer and waits for a tick in progress. Not from one of the scheduler's tasks.
    virtual void stop();
    virtual bool is_running();

    // One poll: runs the tasks that are due, on the calling thread and outside the lock. The
    // timer calls it every polling interval; a scheduler on a test's clock may be polled by hand.
    void run_due_tasks();

private:
    enum State : std::int32_t { Stopped = 0, Running = 1, Stopping = 2 };

    static std::int64_t system_now_ms();

    Clock now_ms;
    std::vector<std::unique_ptr<SchedulerEntry>> entries;
    std::atomic<std::int32_t> state{Stopped};
    std::mutex mutex;
    Timer timer;
};

}  // namespace support

// The scheduler factory's default: a plain scheduler with the given polling interval.
template <>
struct default_object<std::function<std::unique_ptr<support::Scheduler>(unsigned int)>,
                      support::detail::DefaultContext> {
    static std::function<std::unique_ptr<support::Scheduler>(unsigned int)> get();
};
