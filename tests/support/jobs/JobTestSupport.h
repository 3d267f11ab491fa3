#pragma once

#include "support/jobs/Job.h"

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace job_test {

// A task that finishes only when the test says so, and records what happened to it.
class ManualTask : public support::JobTask {
public:
    void execute(std::function<void()> done) override {
        std::lock_guard<std::mutex> lock(mutex);
        finish = std::move(done);
        executed = true;
        condition.notify_all();
    }

    void stop() override { ++stops; }

    bool wait_executed() {
        std::unique_lock<std::mutex> lock(mutex);
        return condition.wait_for(lock, std::chrono::seconds(10), [this] { return executed; });
    }

    void complete() {
        std::function<void()> done;
        {
            std::lock_guard<std::mutex> lock(mutex);
            done = finish;
        }
        done();
    }

    bool was_executed() {
        std::lock_guard<std::mutex> lock(mutex);
        return executed;
    }

    std::atomic<int> stops{0};

private:
    std::mutex mutex;
    std::condition_variable condition;
    std::function<void()> finish;
    bool executed = false;
};

// A task that completes inside `execute`.
class ImmediateTask : public support::JobTask {
public:
    explicit ImmediateTask(int value = 0) : value(value) {}

    void execute(std::function<void()> done) override {
        executed = true;
        done();
        execute_returned = true;
    }

    int value;
    std::atomic<bool> executed{false};
    std::atomic<bool> execute_returned{false};
};

}  // namespace job_test
