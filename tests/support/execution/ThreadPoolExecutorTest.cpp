#include "support/execution/ThreadPoolExecutor.h"

#include "ExecutionTestSupport.h"
#include "support/execution/DefaultThreadPool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <future>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>

namespace {

using namespace execution_test;
using support::ThreadPool;
using support::ThreadPoolExecutor;
using Type = support::Executor::OperationType;

class ThreadPoolExecutorTest : public ::testing::Test {
protected:
    ThreadPoolExecutorTest() { pool->set_tick_interval(10ms); }

    // Occupies the pool's only worker until `release` opens.
    void occupy_worker(ThreadPoolExecutor& executor, Gate& started, Gate& release) {
        executor.execute(
            [&] {
                started.open();
                release.wait();
            },
            Type::NonCancelable);
        ASSERT_TRUE(started.wait());
    }

    std::shared_ptr<ThreadPool> pool = std::make_shared<ThreadPool>(1, false, "tpe-test");
};

TEST_F(ThreadPoolExecutorTest, FunctionsRunConcurrentlyOnThePool) {
    auto wide = std::make_shared<ThreadPool>(3, false, "tpe-wide");
    ThreadPoolExecutor executor(wide, ThreadPoolExecutor::CancelOnDestruction);
    std::atomic<int> arrived{0};
    Gate all_there;
    for (int i = 0; i < 3; ++i) {
        executor.execute(
            [&] {
                if (++arrived == 3) {
                    all_there.open();
                }
                EXPECT_TRUE(all_there.wait());
                EXPECT_EQ(0u, current_thread_name().rfind("tpe-wide-", 0));
            },
            Type::Cancelable);
    }
    executor.wait();
    EXPECT_EQ(3, arrived);
}

TEST_F(ThreadPoolExecutorTest, ExecuteAfterShutdownRunsNothing) {
    ThreadPoolExecutor executor(pool, ThreadPoolExecutor::CancelOnDestruction);
    executor.shutdown();
    std::atomic<bool> ran{false};
    auto operation = executor.execute([&] { ran = true; }, Type::NonCancelable);
    operation.wait();
    EXPECT_TRUE(operation.is_cancelable());
    executor.wait();
    EXPECT_FALSE(ran);
}

TEST_F(ThreadPoolExecutorTest, AThrowingFunctionFinishesNormally) {
    ThreadPoolExecutor executor(pool, ThreadPoolExecutor::CancelOnDestruction);
    auto operation = executor.execute([] { throw std::runtime_error("boom"); }, Type::Cancelable);
    operation.wait();
    std::atomic<bool> ran{false};
    executor.execute([&] { ran = true; }, Type::Cancelable);
    executor.wait();
    EXPECT_TRUE(ran);
}

TEST_F(ThreadPoolExecutorTest, CancellingOperationsBeforeAndWhileTheyRun) {
    ThreadPoolExecutor executor(pool, ThreadPoolExecutor::CancelOnDestruction);
    Gate started;
    Gate release;
    occupy_worker(executor, started, release);
    std::atomic<bool> queued_ran{false};
    std::atomic<bool> fixed_ran{false};
    auto queued = executor.execute([&] { queued_ran = true; }, Type::Cancelable);
    auto fixed = executor.execute([&] { fixed_ran = true; }, Type::NonCancelable);
    EXPECT_FALSE(fixed.is_cancelable());
    EXPECT_THROW(fixed.cancel(), std::runtime_error);

    auto cancel = std::async(std::launch::async, [&] { queued.cancel(); });
    EXPECT_EQ(std::future_status::timeout, cancel.wait_for(30ms)) << "cancel returns once the pool passed the task";
    release.open();
    cancel.get();
    fixed.wait();
    EXPECT_FALSE(queued_ran);
    EXPECT_TRUE(fixed_ran);

    // A running function is not interrupted: cancel waits for its end.
    Gate running;
    std::atomic<bool> finished{false};
    auto long_one = executor.execute(
        [&] {
            running.open();
            std::this_thread::sleep_for(30ms);
            finished = true;
        },
        Type::Cancelable);
    ASSERT_TRUE(running.wait());
    long_one.cancel();
    EXPECT_TRUE(finished);
}

TEST_F(ThreadPoolExecutorTest, ExecutorCancelDropsQueuedCancelableWorkAndWaitsForTheRest) {
    ThreadPoolExecutor blocker(pool, ThreadPoolExecutor::WaitOnDestruction);
    ThreadPoolExecutor executor(pool, ThreadPoolExecutor::CancelOnDestruction);
    Gate started;
    Gate release;
    occupy_worker(blocker, started, release);
    Journal journal;
    executor.execute([&] { journal.add("cancelable"); }, Type::Cancelable);
    executor.execute([&] { journal.add("fixed"); }, Type::NonCancelable);
    // Only the worker's release can be timed: the cancel must have marked the first piece by then.
    std::thread releaser([&] {
        std::this_thread::sleep_for(30ms);
        release.open();
    });
    executor.cancel();
    releaser.join();
    EXPECT_EQ((std::vector<std::string>{"fixed"}), journal.get());
    blocker.wait();
    EXPECT_EQ((std::vector<std::string>{"fixed"}), journal.get());
}

TEST_F(ThreadPoolExecutorTest, WaitCoversWorkExecutedByRunningWorkAndConcurrentWaitsReturnTogether) {
    auto wide = std::make_shared<ThreadPool>(2, false, "tpe-nest");
    ThreadPoolExecutor executor(wide, ThreadPoolExecutor::CancelOnDestruction);
    std::atomic<bool> inner_done{false};
    Gate outer_started;
    executor.execute(
        [&] {
            outer_started.open();
            std::this_thread::sleep_for(20ms);
            executor.execute(
                [&] {
                    std::this_thread::sleep_for(20ms);
                    inner_done = true;
                },
                Type::Cancelable);
        },
        Type::Cancelable);
    ASSERT_TRUE(outer_started.wait());
    auto first = std::async(std::launch::async, [&] {
        executor.wait();
        return inner_done.load();
    });
    auto second = std::async(std::launch::async, [&] {
        executor.wait();
        return inner_done.load();
    });
    EXPECT_TRUE(first.get());
    EXPECT_TRUE(second.get());
}

TEST_F(ThreadPoolExecutorTest, DelayedWorkRunsFromTheTickInTimeThenCallOrder) {
    ThreadPoolExecutor executor(pool, ThreadPoolExecutor::CancelOnDestruction);
    Journal journal;
    const auto now = Clock::now();
    executor.schedule(now + 30ms, [&] { journal.add("late-1"); }, Type::Cancelable);
    executor.schedule(now + 30ms, [&] { journal.add("late-2"); }, Type::NonCancelable);
    executor.schedule(now - 1s, [&] { journal.add("past"); }, Type::Cancelable);
    EXPECT_TRUE(journal.get().empty()) << "nothing scheduled runs on the caller's thread";
    // Waiting and cancelling do not touch delayed work that is not yet due.
    executor.wait();
    executor.cancel();
    ASSERT_TRUE(journal.wait_for_size(3));
    EXPECT_EQ((std::vector<std::string>{"past", "late-1", "late-2"}), journal.get());
    EXPECT_GE(ms_since(now), 30);
}

TEST_F(ThreadPoolExecutorTest, DelayedWorkNeverRunsAfterShutdown) {
    std::atomic<int> ran{0};
    const auto due = Clock::now() + 50ms;
    ThreadPoolExecutor witness(pool, ThreadPoolExecutor::WaitOnDestruction);
    {
        ThreadPoolExecutor executor(pool, ThreadPoolExecutor::CancelOnDestruction);
        executor.schedule(due, [&] { ++ran; }, Type::NonCancelable);
        executor.shutdown();
        executor.schedule(Clock::now(), [&] { ++ran; }, Type::NonCancelable);
        ASSERT_TRUE(wait_for_tick_past(witness, due + 50ms));
    }
    EXPECT_EQ(0, ran);
}

TEST_F(ThreadPoolExecutorTest, DestructionPolicies) {
    std::atomic<int> ran{0};
    Gate started;
    Gate release;
    ThreadPoolExecutor blocker(pool, ThreadPoolExecutor::WaitOnDestruction);
    occupy_worker(blocker, started, release);
    std::thread releaser([&] {
        std::this_thread::sleep_for(30ms);
        release.open();
    });
    {
        ThreadPoolExecutor cancelling(pool, ThreadPoolExecutor::CancelOnDestruction);
        cancelling.execute([&] { ++ran; }, Type::Cancelable);
        cancelling.execute([&] { ran += 10; }, Type::NonCancelable);
    }
    releaser.join();
    EXPECT_EQ(10, ran) << "the cancelable piece is dropped, the other one waited for";

    std::promise<void> detached_ran;
    Gate hold;
    {
        ThreadPoolExecutor detaching(pool, ThreadPoolExecutor::DetachOnDestruction);
        detaching.execute([&] { hold.wait(); }, Type::Cancelable);
        detaching.execute([&] { detached_ran.set_value(); }, Type::Cancelable);
    }
    hold.open();
    EXPECT_EQ(std::future_status::ready, detached_ran.get_future().wait_for(patience))
        << "a detaching executor leaves its work to the pool";
}

TEST(ThreadPoolExecutorDefaults, RunsOnTheGlobalPool) {
    ThreadPoolExecutor executor(ThreadPoolExecutor::CancelOnDestruction);
    std::string name;
    executor.execute([&] { name = current_thread_name(); }, Type::Cancelable).wait();
    EXPECT_EQ(0u, name.rfind("global-tp-", 0));
    EXPECT_EQ(support::Provider<std::shared_ptr<ThreadPool>>::get(), executor.get_thread_pool());
}

}  // namespace
