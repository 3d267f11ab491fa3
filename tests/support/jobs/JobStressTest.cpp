#include "support/jobs/Job.h"

#include "support/execution/ExecutionTestSupport.h"
#include "support/execution/ThreadPoolExecutor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <memory>
#include <random>
#include <thread>
#include <vector>

namespace {

using namespace execution_test;
using Type = support::Executor::OperationType;

std::atomic<int> live_tasks{0};

struct Shared {
    support::ThreadPoolExecutor later{support::ThreadPoolExecutor::CancelOnDestruction};
    std::atomic<int> callbacks{0};
    std::atomic<int> stops{0};
};

// Starts nested tasks, waits for or cancels independent jobs on the same queue, and completes
// either inline or later from a pool thread.
class StressTask : public support::JobTask {
public:
    StressTask(Shared& shared, int depth, unsigned seed) : shared(shared), depth(depth), random(seed) {
        ++live_tasks;
    }
    ~StressTask() override { --live_tasks; }

    void execute(std::function<void()> done) override {
        const int children = depth > 0 ? static_cast<int>(random() % 3) : 0;
        for (int i = 0; i < children; ++i) {
            create_job<StressTask>(shared, depth - 1, static_cast<unsigned>(random()))->run([this](StressTask*) {
                ++shared.callbacks;
            });
        }
        // Waiting inline runs whatever is queued, nesting deeper with every waiting task, so it
        // stays rarer than plain work.
        switch (random() % 12) {
        case 0: {
            // An independent job on the same queue, waited for from this queue's own thread.
            auto other = support::create_job<StressTask>(shared, 0, static_cast<unsigned>(random()));
            other->get();
            break;
        }
        case 1: {
            auto other = support::create_job<StressTask>(shared, 1, static_cast<unsigned>(random()));
            other->run([this](StressTask*) { ++shared.callbacks; });
            other->cancel();
            break;
        }
        default:
            break;
        }
        if (random() % 2 == 0) {
            done();
        } else {
            shared.later.execute(done, Type::Cancelable);
        }
    }

    void stop() override { ++shared.stops; }

private:
    Shared& shared;
    int depth;
    std::minstd_rand random;
};

TEST(JobStress, NestedJobsWithRandomCancellationFinishWithoutDeadlockOrLeak) {
    {
        Shared shared;
        std::minstd_rand random(20261216);
#if defined(__SANITIZE_THREAD__)
        constexpr int job_count = 400;  // the sanitizer makes every deep inline wait costly
#else
        constexpr int job_count = 1500;
#endif
        std::vector<std::unique_ptr<support::Job<StressTask>>> jobs;
        for (int i = 0; i < job_count; ++i) {
            jobs.push_back(support::create_job<StressTask>(shared, 2, static_cast<unsigned>(random())));
        }
        std::atomic<int> main_callbacks{0};
        for (auto& job : jobs) {
            job->run([&](StressTask*) { ++main_callbacks; });
        }
        // Cancel a random third from another thread while the jobs run.
        std::vector<std::size_t> victims;
        for (std::size_t i = 0; i < jobs.size(); ++i) {
            if (random() % 3 == 0) {
                victims.push_back(i);
            }
        }
        auto canceller = std::async(std::launch::async, [&] {
            for (auto i : victims) {
                jobs[i]->cancel();
            }
        });
        ASSERT_EQ(std::future_status::ready, canceller.wait_for(60s)) << "cancellation deadlocked";
        canceller.get();
        // Every job must end: a task that completes later does so from the pool.
        auto waiter = std::async(std::launch::async, [&] {
            for (auto& job : jobs) {
                const int state = job->wait();
                EXPECT_TRUE(state == 3 || state == 5) << state;
            }
        });
        ASSERT_EQ(std::future_status::ready, waiter.wait_for(60s)) << "waiting deadlocked";
        waiter.get();
        EXPECT_GT(main_callbacks, 0);
        EXPECT_GT(shared.callbacks, 0);
        jobs.clear();
        shared.later.wait();
    }
    EXPECT_EQ(0, live_tasks) << "every task is freed with its job";
}

}  // namespace
