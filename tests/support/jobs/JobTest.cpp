#include "support/jobs/Job.h"

#include "JobTestSupport.h"
#include "support/execution/ExecutionTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace execution_test;
using namespace job_test;
using support::JobTask;
using Type = support::Executor::OperationType;

constexpr int created = 0, running = 1, finishing = 2, done = 3, cancelling = 4, cancelled = 5;

// Holds the default operational queue (which every job runs on) until opened.
class QueueBlocker {
public:
    QueueBlocker() {
        executor.execute(
            [this] {
                started.open();
                release.wait();
            },
            Type::NonCancelable);
        started.wait();
    }
    ~QueueBlocker() { open(); }

    void open() {
        release.open();
        executor.wait();
    }

private:
    support::QueueExecutor executor;
    Gate started;
    Gate release;
};

template <typename Job>
bool wait_for_state(const Job& job, int state) {
    const auto start = Clock::now();
    while (job.state() != state) {
        if (Clock::now() - start > patience) {
            return false;
        }
        std::this_thread::yield();
    }
    return true;
}

TEST(Job, RunsTheMainTaskAndDeliversItsCompletionOnTheJobsExecutor) {
    auto job = support::create_job<ImmediateTask>(7);
    EXPECT_EQ(created, job->state());
    EXPECT_EQ(created, job->wait()) << "a job that never ran counts as finished";

    std::atomic<int> state_in_callback{-1};
    std::atomic<bool> execute_had_returned{false};
    std::string callback_thread;
    ImmediateTask* seen = nullptr;
    EXPECT_TRUE(job->run([&](ImmediateTask* task) {
        seen = task;
        execute_had_returned = task->execute_returned.load();
        state_in_callback = job->state();
        callback_thread = current_thread_name();
    }));
    EXPECT_FALSE(job->run([&](ImmediateTask*) { ADD_FAILURE() << "a second run must be refused"; }));
    EXPECT_EQ(done, job->wait());
    EXPECT_TRUE(execute_had_returned) << "the callback runs after execute returned";
    EXPECT_EQ(finishing, state_in_callback);
    EXPECT_EQ(0u, callback_thread.rfind("global-tp-", 0));
    EXPECT_EQ(job->get().get(), seen);
    EXPECT_EQ(7, job->get()->value);
}

TEST(Job, GetRunsACreatedJobToCompletionWithoutACallback) {
    auto job = support::create_job<ImmediateTask>(3);
    auto task = job->get();
    EXPECT_TRUE(task->executed);
    EXPECT_EQ(done, job->state());
    EXPECT_FALSE(job->run()) << "a done job accepts nothing";
}

// What a parent task shares with the test: its children, and a record of the callbacks.
struct Family {
    std::function<int()> job_state;
    Journal journal;
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<ManualTask*> children;  // kept alive by their job

    ManualTask* child(std::size_t i) {
        std::unique_lock<std::mutex> lock(mutex);
        changed.wait_for(lock, patience, [&] { return children.size() > i; });
        return children.size() > i ? children[i] : nullptr;
    }
};

// Registers itself with the family once executed.
class FamilyChild : public ManualTask {
public:
    explicit FamilyChild(std::shared_ptr<Family> family) : family(std::move(family)) {}

    void execute(std::function<void()> done) override {
        ManualTask::execute(std::move(done));
        std::lock_guard<std::mutex> lock(family->mutex);
        family->children.push_back(this);
        family->changed.notify_all();
    }

private:
    std::shared_ptr<Family> family;
};

// Starts two children; completes when both have, or at once when `complete_first`.
class ParentTask : public JobTask {
public:
    ParentTask(std::shared_ptr<Family> family, bool complete_first)
        : family(std::move(family)), complete_first(complete_first) {}

    void execute(std::function<void()> finish) override {
        auto remaining = std::make_shared<std::atomic<int>>(2);
        for (int i = 0; i < 2; ++i) {
            auto nested = create_job<FamilyChild>(family);
            auto family_ref = family;
            const bool wait_for_children = !complete_first;
            nested->run([family_ref, remaining, finish, i, wait_for_children](FamilyChild*) {
                family_ref->journal.add("child" + std::to_string(i) + ":" + std::to_string(family_ref->job_state()));
                if (--*remaining == 0 && wait_for_children) {
                    finish();
                }
            });
        }
        if (complete_first) {
            finish();
        }
    }

    void start_late_child() {
        auto family_ref = family;
        create_job<ImmediateTask>()->run([family_ref](ImmediateTask*) { family_ref->journal.add("late child"); });
    }

    std::shared_ptr<Family> family;
    bool complete_first;
};


class JobNested : public ::testing::TestWithParam<bool> {};

TEST_P(JobNested, NestedTasksCountTowardsTheJobOfTheirParent) {
    const bool complete_first = GetParam();
    auto family = std::make_shared<Family>();
    auto job = support::create_job<ParentTask>(family, complete_first);
    family->job_state = [raw = job.get()] { return raw->state(); };
    ParentTask* parent = nullptr;
    ASSERT_TRUE(job->run([&](ParentTask* task) {
        parent = task;
        family->journal.add("main:" + std::to_string(job->state()));
    }));
    ManualTask* first = family->child(0);
    ManualTask* second = family->child(1);
    ASSERT_NE(nullptr, first);
    ASSERT_NE(nullptr, second);
    if (complete_first) {
        ASSERT_TRUE(family->journal.wait_for_size(1));
        EXPECT_EQ(finishing, job->state()) << "children are still under way";
        parent->start_late_child();
    }
    first->complete();
    second->complete();
    EXPECT_EQ(done, job->wait());
    if (complete_first) {
        EXPECT_EQ((std::vector<std::string>{"main:2", "child0:2", "child1:2"}), family->journal.get())
            << "a child started after the main completion is refused";
    } else {
        EXPECT_EQ((std::vector<std::string>{"child0:1", "child1:1", "main:2"}), family->journal.get());
    }
}

INSTANTIATE_TEST_SUITE_P(MainCompletes, JobNested, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "BeforeChildren" : "AfterChildren"; });

TEST(Job, ExceptionsEndTheJobInsteadOfLeavingItRunning) {
    struct ThrowingTask : JobTask {
        void execute(std::function<void()>) override { throw std::runtime_error("execute failed"); }
    };
    auto failing = support::create_job<ThrowingTask>();
    std::atomic<bool> callback{false};
    failing->run([&](ThrowingTask*) { callback = true; });
    EXPECT_EQ(done, failing->wait());
    EXPECT_TRUE(callback);

    auto throwing_callback = support::create_job<ImmediateTask>();
    throwing_callback->run([](ImmediateTask*) { throw std::runtime_error("callback failed"); });
    EXPECT_EQ(done, throwing_callback->wait());
}

TEST(JobCancel, OnlyAnActiveJobCanBeCancelled) {
    auto never_run = support::create_job<ManualTask>();
    EXPECT_FALSE(never_run->cancel());
    EXPECT_EQ(created, never_run->state());

    auto finished = support::create_job<ImmediateTask>();
    finished->get();
    EXPECT_FALSE(finished->cancel());
    EXPECT_EQ(done, finished->state());
}

TEST(JobCancel, StopsTheTaskUnderWayAndIgnoresItsLaterCompletion) {
    auto family = std::make_shared<Family>();
    auto job = support::create_job<FamilyChild>(family);
    std::atomic<int> callbacks{0};
    job->run([&](FamilyChild*) { ++callbacks; });
    ManualTask* task = family->child(0);
    ASSERT_NE(nullptr, task);
    EXPECT_TRUE(job->cancel());
    EXPECT_EQ(cancelled, job->state());
    EXPECT_EQ(1, task->stops);
    EXPECT_FALSE(job->cancel()) << "a second cancel finds the job finished";
    EXPECT_EQ(1, task->stops) << "each task is stopped at most once";
    task->complete();
    EXPECT_EQ(cancelled, job->wait());
    EXPECT_EQ(0, callbacks);
    EXPECT_FALSE(job->run()) << "a cancelled job accepts nothing";
}

TEST(JobCancel, DropsQueuedStartStepsSoTheirTasksNeverExecute) {
    auto family = std::make_shared<Family>();
    auto job = support::create_job<ParentTask>(family, false);
    family->job_state = [raw = job.get()] { return raw->state(); };
    {
        QueueBlocker blocker;
        job->run([](ParentTask*) { ADD_FAILURE() << "cancelled before it could complete"; });
        auto cancel = std::async(std::launch::async, [&] { return job->cancel(); });
        ASSERT_TRUE(wait_for_state(*job, cancelling));
        blocker.open();
        EXPECT_TRUE(cancel.get());
    }
    EXPECT_TRUE(family->children.empty()) << "the parent never executed, so no child exists";
    EXPECT_EQ(cancelled, job->wait());
}

TEST(JobCancel, ACompletionAlreadyQueuedStillRunsAndTheJobEndsDone) {
    auto family = std::make_shared<Family>();
    auto job = support::create_job<FamilyChild>(family);
    std::atomic<int> state_in_callback{-1};
    job->run([&](FamilyChild*) { state_in_callback = job->state(); });
    ManualTask* task = family->child(0);
    ASSERT_NE(nullptr, task);
    std::future<bool> cancel;
    {
        QueueBlocker blocker;
        task->complete();  // its completion step waits behind the blocker
        cancel = std::async(std::launch::async, [&] { return job->cancel(); });
        ASSERT_TRUE(wait_for_state(*job, cancelling));
        blocker.open();
    }
    EXPECT_FALSE(cancel.get());
    EXPECT_EQ(cancelling, state_in_callback) << "the callback ran during the cancellation";
    EXPECT_EQ(done, job->state());
    EXPECT_EQ(0, task->stops) << "a completed task is not stopped";
}

TEST(JobCancel, CancellingAFinishingJobStopsTheChildrenStillUnderWay) {
    auto family = std::make_shared<Family>();
    auto job = support::create_job<ParentTask>(family, true);
    family->job_state = [raw = job.get()] { return raw->state(); };
    std::atomic<bool> main_called{false};
    job->run([&](ParentTask*) { main_called = true; });
    ManualTask* first = family->child(0);
    ManualTask* second = family->child(1);
    ASSERT_NE(nullptr, second);
    ASSERT_TRUE(wait_for_state(*job, finishing));
    EXPECT_TRUE(job->cancel());
    EXPECT_TRUE(main_called);
    EXPECT_EQ(1, first->stops);
    EXPECT_EQ(1, second->stops);
    first->complete();
    second->complete();
    EXPECT_EQ(cancelled, job->wait());
    EXPECT_TRUE(family->journal.get().empty()) << "completions after the cancellation are ignored";
}

// Owners cancel from callbacks that run on the job's own queue; this must not deadlock.
TEST(JobCancel, CancelFromItsOwnCompletionCallbackReturnsTrueAndTheJobEndsDone) {
    auto family = std::make_shared<Family>();
    auto job = support::create_job<FamilyChild>(family);
    std::promise<bool> result;
    job->run([&](FamilyChild*) { result.set_value(job->cancel()); });
    ManualTask* task = family->child(0);
    ASSERT_NE(nullptr, task);
    task->complete();
    auto future = result.get_future();
    ASSERT_EQ(std::future_status::ready, future.wait_for(patience));
    EXPECT_TRUE(future.get());
    EXPECT_EQ(1, task->stops) << "its own task was not done yet";
    EXPECT_EQ(done, job->wait());
}

TEST(JobWait, WaitingFromAStepOfAnotherJobRunsTheQueueInline) {
    struct WaitingTask : JobTask {
        void execute(std::function<void()> finish) override {
            auto other = support::create_job<ImmediateTask>(42);
            other->run([](ImmediateTask*) {});
            // This runs on the default queue's thread: waiting there must process the queue.
            seen = other->wait();
            value = other->get()->value;
            finish();
        }
        int seen = -1;
        int value = 0;
    };
    auto job = support::create_job<WaitingTask>();
    auto task = job->get();
    EXPECT_EQ(done, task->seen);
    EXPECT_EQ(42, task->value);
}

TEST(JobLifetime, DestroyingAJobWhoseStartStepHasNotRunNeverExecutesTheTask) {
    auto family = std::make_shared<Family>();
    {
        QueueBlocker blocker;
        auto job = support::create_job<FamilyChild>(family);
        job->run([](FamilyChild*) {});
        auto* raw = job.get();
        auto destroy = std::async(std::launch::async, [&] { job.reset(); });
        // The destructor's cancellation waits for the blocked queue, so the job lives until then.
        ASSERT_TRUE(wait_for_state(*raw, cancelling));
        blocker.open();
        destroy.get();
    }
    EXPECT_TRUE(family->children.empty());
}

}  // namespace
