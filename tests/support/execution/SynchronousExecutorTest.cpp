#include "support/execution/SynchronousExecutor.h"

#include "ExecutionTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>

namespace {

using namespace execution_test;
using support::SynchronousExecutor;
using support::ThreadPool;
using Type = support::Executor::OperationType;

class SynchronousExecutorTest : public ::testing::Test {
protected:
    SynchronousExecutorTest() { pool->set_tick_interval(10ms); }

    std::shared_ptr<ThreadPool> pool = std::make_shared<ThreadPool>(1, false, "sync-test");
};

TEST_F(SynchronousExecutorTest, ExecuteRunsInlineAndNestsAndReturnsAnEmptyOperation) {
    SynchronousExecutor executor(pool);
    Journal journal;
    auto operation = executor.execute(
        [&] {
            journal.add("outer");
            executor.execute([&] { journal.add("inner@" + std::to_string(std::hash<std::thread::id>()(std::this_thread::get_id()))); },
                             Type::NonCancelable);
            journal.add("outer-end");
        },
        Type::NonCancelable);
    const std::string me = std::to_string(std::hash<std::thread::id>()(std::this_thread::get_id()));
    EXPECT_EQ((std::vector<std::string>{"outer", "inner@" + me, "outer-end"}), journal.get());
    EXPECT_TRUE(operation.is_cancelable());
    operation.wait();
    EXPECT_NO_THROW(operation.cancel());
    executor.wait();
    executor.cancel();
}

TEST_F(SynchronousExecutorTest, ShutdownWaitsForInlineWorkOnOtherThreadsThenRefusesWork) {
    SynchronousExecutor executor(pool);
    Gate started;
    Gate release;
    std::thread worker([&] {
        executor.execute(
            [&] {
                started.open();
                release.wait();
            },
            Type::Cancelable);
    });
    ASSERT_TRUE(started.wait());
    auto shutdown = std::async(std::launch::async, [&] { executor.shutdown(); });
    EXPECT_EQ(std::future_status::timeout, shutdown.wait_for(30ms));
    release.open();
    shutdown.get();
    worker.join();

    bool ran = false;
    executor.execute([&] { ran = true; }, Type::NonCancelable);
    EXPECT_FALSE(ran);
    executor.shutdown();  // a second shutdown returns at once
}

// A throwing function must not leave its call counted, or every later wait would hang.
TEST_F(SynchronousExecutorTest, AThrowingFunctionReachesTheCallerAndLeavesNothingPending) {
    SynchronousExecutor executor(pool);
    EXPECT_THROW(executor.execute([] { throw std::runtime_error("inline failure"); }, Type::Cancelable),
                 std::runtime_error);
    auto shutdown = std::async(std::launch::async, [&] { executor.shutdown(); });
    EXPECT_EQ(std::future_status::ready, shutdown.wait_for(patience));
}

TEST_F(SynchronousExecutorTest, DelayedWorkRunsOnThePoolAlsoAfterShutdown) {
    SynchronousExecutor executor(pool);
    std::promise<std::string> before;
    std::promise<std::string> after;
    executor.schedule(Clock::now() + 20ms, [&] { before.set_value(current_thread_name()); }, Type::Cancelable);
    executor.shutdown();
    executor.schedule(Clock::now(), [&] { after.set_value(current_thread_name()); }, Type::Cancelable);
    auto before_future = before.get_future();
    auto after_future = after.get_future();
    ASSERT_EQ(std::future_status::ready, before_future.wait_for(patience));
    ASSERT_EQ(std::future_status::ready, after_future.wait_for(patience));
    EXPECT_EQ("sync-test-1", before_future.get());
    EXPECT_EQ("sync-test-1", after_future.get());
}

TEST_F(SynchronousExecutorTest, DestroyingBeforeDelayedWorkIsDueDropsIt) {
    std::atomic<bool> ran{false};
    const auto due = Clock::now() + 40ms;
    {
        SynchronousExecutor executor(pool);
        executor.schedule(due, [&] { ran = true; }, Type::Cancelable);
    }
    SynchronousExecutor witness(pool);
    ASSERT_TRUE(wait_for_tick_past(witness, due + 30ms));
    EXPECT_FALSE(ran);
}

}  // namespace
