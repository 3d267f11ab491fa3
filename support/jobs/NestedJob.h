#pragma once

#include <functional>
#include <memory>
#include <utility>

namespace support {

class JobTask;

// Starts a task in the job that runs the task which made the runner.
using JobTaskRunner = std::function<void(std::shared_ptr<JobTask>, std::function<void(JobTask*)>)>;

// A child task made by a running task. Once run, it belongs to the parent task's job: same
// executor, same bookkeeping; it has no state of its own.
template <typename T>
class NestedJob {
public:
    NestedJob(JobTaskRunner task_runner, std::shared_ptr<T> task)
        : task_runner(std::move(task_runner)), task(std::move(task)) {}

    // Hands the task to the parent's job. A refusal is silent: the callback is then never called.
    // Nothing happens when the parent task was not being run by a job when this was made.
    void run(std::function<void(T*)> callback) {
        if (!task_runner) {
            return;
        }
        task_runner(task, [callback = std::move(callback)](JobTask* finished) {
            if (callback) {
                callback(static_cast<T*>(finished));
            }
        });
    }

private:
    JobTaskRunner task_runner;
    std::shared_ptr<T> task;
};

}  // namespace support
