#pragma once

#include "support/helpers/MakeUnique.h"
#include "support/jobs/NestedJob.h"

#include <functional>
#include <memory>
#include <utility>

namespace support {

// The base of every task a job runs. `execute` starts the work, which ends when the task calls
// `done` (once, from any thread, before or after `execute` returns); results stay in the task.
class JobTask {
public:
    JobTask() = default;
    JobTask(const JobTask&) = delete;
    JobTask& operator=(const JobTask&) = delete;
    virtual ~JobTask() = default;

    virtual void execute(std::function<void()> done) = 0;
    // Asks work that is under way to end early.
    virtual void stop() {}

    void set_task_runner(const JobTaskRunner& runner) { task_runner = runner; }

    // A child task that joins this task's job when run; call it while this task's work is under way.
    template <typename T, typename... Args>
    std::unique_ptr<NestedJob<T>> create_job(Args&&... args) {
        return support::make_unique<NestedJob<T>>(task_runner, std::make_shared<T>(std::forward<Args>(args)...));
    }

protected:
    JobTaskRunner task_runner;
};

}  // namespace support
