#pragma once

#include "support/execution/Executor.h"
#include "support/execution/OperationalQueue.h"
#include "support/execution/Provider.h"
#include "support/execution/QueueExecutor.h"
#include "support/jobs/JobLog.h"
#include "support/jobs/JobState.h"
#include "support/jobs/JobTask.h"

#include <atomic>
#include <condition_variable>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace support {

template <typename T>
class Job;

// Makes a job over a new main task built from the arguments. Its steps run on an executor of its
// own over the process-wide default operational queue.
template <typename T, typename... Args>
std::unique_ptr<Job<T>> create_job(Args&&... args);

// Runs a main task, and the nested tasks it starts, as steps on an executor of its own: start
// steps (cancelable) call the tasks' `execute`, completion steps (not cancelable) deliver their
// callbacks. The job is done once every accepted task's completion has been delivered.
//
// Any thread may call the operations. `wait`, `get` and `cancel` may also be called from a step
// running on the same operational queue: the queue's steps then run inline on that thread. A
// completion callback must not wait for its own job. Destroying a job cancels it first.
template <typename T>
class Job {
public:
    using Callback = std::function<void(T*)>;
    using TaskCallback = std::function<void(JobTask*)>;

    Job(const Job&) = delete;
    Job& operator=(const Job&) = delete;
    ~Job();

    // Starts the main task; the callback runs on the job's executor when it calls `done`.
    // False when the main task was started before or the job no longer accepts tasks.
    bool run(Callback callback);
    // The way in for the main task and for nested tasks (through the task runner).
    bool run(std::shared_ptr<JobTask> task, TaskCallback callback);
    bool run();

    int state() const;
    // Blocks until the job is created, done or cancelled and its executor holds no unfinished
    // step; returns the state then.
    int wait();
    // Runs, waits, and returns the main task.
    std::shared_ptr<T> get();
    // Stops the job: queued start steps are dropped, tasks under way receive `stop`, and later
    // completions are ignored. True only for the call that moved the job to cancelled.
    bool cancel();

private:
    template <typename U, typename... Args>
    friend std::unique_ptr<Job<U>> create_job(Args&&... args);

    struct TaskDetails {
        std::weak_ptr<JobTask> task;
        bool done = false;
        bool execute_finished = false;
        bool started = false;
    };

    struct OperationState {
        std::vector<TaskDetails> task_details;
        mutable std::mutex mutex;
        std::condition_variable condition;
        int state = static_cast<int>(JobState::created);

        // Called with the mutex held. Compares ownership, so no task is locked (and possibly
        // destroyed) under the mutex.
        TaskDetails* find(const std::shared_ptr<JobTask>& task) {
            for (auto& details : task_details) {
                if (!details.task.owner_before(task) && !task.owner_before(details.task) && !details.task.expired()) {
                    return &details;
                }
            }
            return nullptr;
        }

        void set_task_execute_finished(const std::shared_ptr<JobTask>& task) {
            std::lock_guard<std::mutex> lock(mutex);
            if (auto* details = find(task)) {
                details->execute_finished = true;
            }
        }

        void set_task_done(const std::shared_ptr<JobTask>& task) {
            std::lock_guard<std::mutex> lock(mutex);
            if (auto* details = find(task)) {
                details->done = true;
            }
            bool all_done = true;
            for (const auto& details : task_details) {
                all_done = all_done && details.done;
            }
            if (all_done) {
                state = static_cast<int>(JobState::done);
            }
            condition.notify_all();
        }

        bool is_active() const {
            return state == JobState::running || state == JobState::finishing || state == JobState::cancelling;
        }
    };

    // What a task runner reaches its job through; cleared when the job is destroyed, so a runner
    // used afterwards (from a task's late callback) is refused instead of touching a freed job.
    struct RunnerTarget {
        std::mutex mutex;
        Job* job = nullptr;
    };

    Job(std::shared_ptr<T> main_task, std::shared_ptr<OperationalQueue> queue);

    std::function<void()> wrap_task_execution(std::shared_ptr<JobTask> task, TaskCallback callback);
    std::function<void()> make_stop_step() const;

    std::shared_ptr<QueueExecutor> executor;
    std::shared_ptr<OperationState> operation_state;
    std::vector<std::shared_ptr<JobTask>> tasks;
    std::shared_ptr<JobTask> task;
    std::shared_ptr<RunnerTarget> runner_target;
};

template <typename T, typename... Args>
std::unique_ptr<Job<T>> create_job(Args&&... args) {
    auto main_task = std::make_shared<T>(std::forward<Args>(args)...);
    auto queue = Provider<std::shared_ptr<QueueExecutor>>::get()->get_queue();
    return std::unique_ptr<Job<T>>(new Job<T>(std::move(main_task), std::move(queue)));
}

template <typename T>
Job<T>::Job(std::shared_ptr<T> main_task, std::shared_ptr<OperationalQueue> queue)
    : executor(std::make_shared<QueueExecutor>(std::move(queue))),
      operation_state(std::make_shared<OperationState>()),
      tasks{main_task},
      task(main_task),
      runner_target(std::make_shared<RunnerTarget>()) {
    runner_target->job = this;
    operation_state->task_details.push_back(TaskDetails{task, false, false, false});
}

template <typename T>
Job<T>::~Job() {
    cancel();
    std::lock_guard<std::mutex> lock(runner_target->mutex);
    runner_target->job = nullptr;
}

template <typename T>
bool Job<T>::run(Callback callback) {
    return run(task, [callback = std::move(callback)](JobTask* finished) {
        if (callback) {
            callback(static_cast<T*>(finished));
        }
    });
}

template <typename T>
bool Job<T>::run() {
    return run(Callback());
}

template <typename T>
bool Job<T>::run(std::shared_ptr<JobTask> new_task, TaskCallback callback) {
    auto& state = *operation_state;
    std::lock_guard<std::mutex> lock(state.mutex);
    if (state.state != JobState::created && state.state != JobState::running) {
        return false;
    }
    if (auto* details = state.find(new_task)) {
        if (details->started) {
            return false;
        }
        details->started = true;
    } else {
        state.task_details.push_back(TaskDetails{new_task, false, false, true});
        tasks.push_back(new_task);
    }
    state.state = static_cast<int>(JobState::running);
    executor->execute(wrap_task_execution(std::move(new_task), std::move(callback)),
                      Executor::OperationType::Cancelable);
    state.condition.notify_all();
    return true;
}

template <typename T>
std::function<void()> Job<T>::wrap_task_execution(std::shared_ptr<JobTask> started_task, TaskCallback callback) {
    const bool is_main = started_task == task;
    const std::weak_ptr<JobTask> weak_task = started_task;
    const auto state = operation_state;
    // Whether the task has called `done`; a task whose `execute` throws is completed by the job
    // unless it already did.
    const auto completion_requested = std::make_shared<std::atomic<bool>>(false);

    auto completion_step = [callback = std::move(callback), weak_task, state, is_main] {
        auto finished = weak_task.lock();
        if (!finished) {
            return;
        }
        if (callback) {
            if (is_main) {
                std::lock_guard<std::mutex> lock(state->mutex);
                if (state->state == JobState::running) {
                    state->state = static_cast<int>(JobState::finishing);
                    state->condition.notify_all();
                }
            }
            try {
                callback(finished.get());
            } catch (...) {
                detail::log_job_exception("completion callback", std::current_exception());
            }
        }
        state->set_task_done(finished);
    };

    auto trigger = [weak_executor = std::weak_ptr<QueueExecutor>(executor), completion_step, state,
                    completion_requested] {
        // Released after the mutex: destroying the executor waits for steps that take it.
        std::shared_ptr<QueueExecutor> locked_executor;
        std::lock_guard<std::mutex> lock(state->mutex);
        if (state->state != JobState::running && state->state != JobState::finishing) {
            return;
        }
        locked_executor = weak_executor.lock();
        if (!locked_executor) {
            return;
        }
        *completion_requested = true;
        locked_executor->execute(completion_step, Executor::OperationType::NonCancelable);
    };

    return [started_task, trigger, target = runner_target, state, completion_requested] {
        {
            // A cancel that has begun drops this step; when the queue reaches it first, it must
            // behave as dropped.
            std::lock_guard<std::mutex> lock(state->mutex);
            if (state->state == JobState::cancelling || state->state == JobState::cancelled) {
                return;
            }
        }
        started_task->set_task_runner([target](std::shared_ptr<JobTask> nested, TaskCallback nested_callback) {
            std::lock_guard<std::mutex> lock(target->mutex);
            if (target->job) {
                target->job->run(std::move(nested), std::move(nested_callback));
            }
        });
        bool failed = false;
        try {
            started_task->execute(trigger);
        } catch (...) {
            detail::log_job_exception("execute", std::current_exception());
            failed = true;
        }
        state->set_task_execute_finished(started_task);
        if (failed && !*completion_requested) {
            trigger();
        }
    };
}

template <typename T>
int Job<T>::state() const {
    std::lock_guard<std::mutex> lock(operation_state->mutex);
    return operation_state->state;
}

template <typename T>
std::function<void()> Job<T>::make_stop_step() const {
    return [state = operation_state] {
        std::vector<std::shared_ptr<JobTask>> under_way;
        {
            std::lock_guard<std::mutex> lock(state->mutex);
            for (const auto& details : state->task_details) {
                if (details.done || !details.execute_finished) {
                    continue;
                }
                if (auto locked = details.task.lock()) {
                    under_way.push_back(std::move(locked));
                }
            }
        }
        for (const auto& stopping : under_way) {
            try {
                stopping->stop();
            } catch (...) {
                detail::log_job_exception("stop", std::current_exception());
            }
        }
    };
}

template <typename T>
bool Job<T>::cancel() {
    auto& state = *operation_state;
    {
        std::lock_guard<std::mutex> lock(state.mutex);
        if (!state.is_active()) {
            return false;
        }
        if (state.state != JobState::cancelling) {
            executor->execute(make_stop_step(), Executor::OperationType::NonCancelable);
        }
        state.state = static_cast<int>(JobState::cancelling);
        state.condition.notify_all();
    }
    executor->cancel();
    bool cancelled = false;
    {
        std::lock_guard<std::mutex> lock(state.mutex);
        if (state.state == JobState::cancelling) {
            state.state = static_cast<int>(JobState::cancelled);
            cancelled = true;
            executor->execute([] {}, Executor::OperationType::NonCancelable);
        }
        state.condition.notify_all();
    }
    executor->cancel();
    return cancelled;
}

template <typename T>
int Job<T>::wait() {
    const auto state = operation_state;
    const auto finished = [state] {
        std::lock_guard<std::mutex> lock(state->mutex);
        return !state->is_active();
    };
    if (!executor->get_queue()->process_until(finished)) {
        std::unique_lock<std::mutex> lock(state->mutex);
        state->condition.wait(lock, [&state] { return !state->is_active(); });
    }
    executor->wait();
    std::lock_guard<std::mutex> lock(state->mutex);
    return state->state;
}

template <typename T>
std::shared_ptr<T> Job<T>::get() {
    run();
    wait();
    return std::static_pointer_cast<T>(task);
}

}  // namespace support
