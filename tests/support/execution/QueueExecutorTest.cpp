#include "support/execution/QueueExecutor.h"

#include "ExecutionTestSupport.h"
#include "support/execution/TaskSchedule.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <memory>
#include <stdexcept>
#include <thread>

namespace {

using namespace execution_test;
using support::Executor;
using support::OperationalQueue;
using support::QueueExecutor;
using support::ThreadPool;
using Type = support::Executor::OperationType;

class QueueExecutorTest : public ::testing::Test {
protected:
    std::shared_ptr<ThreadPool> pool = std::make_shared<ThreadPool>(2, false, "qe-test");
    std::shared_ptr<OperationalQueue> queue = std::make_shared<OperationalQueue>(pool);

    // Blocks the shared queue with a piece of another executor until `release` opens.
    void block_queue(QueueExecutor& executor, Gate& started, Gate& release, Journal* journal = nullptr) {
        executor.execute(
            [&, journal] {
                started.open();
                release.wait();
                if (journal != nullptr) {
                    journal->add("blocker");
                }
            },
            Type::Cancelable);
        ASSERT_TRUE(started.wait());
    }
};

TEST(TaskSchedule, HandsOutDueWorkByTimeThenInsertionOrder) {
    support::detail::TaskSchedule schedule;
    const auto t0 = Clock::now();
    std::vector<std::string> order;
    const auto add = [&](Clock::time_point at, const std::string& name, bool cancelable) {
        schedule.add_task(at, [&order, name] { order.push_back(name); }, cancelable);
    };
    add(t0 + 20ms, "late", true);
    add(t0 + 10ms, "first", true);
    add(t0 + 10ms, "second", false);
    add(t0, "earliest", true);

    EXPECT_TRUE(schedule.filter_and_erase_tasks(t0 - 1ms).empty());
    auto due = schedule.filter_and_erase_tasks(t0 + 10ms);  // equal time points count as due
    ASSERT_EQ(due.size(), 3u);
    for (auto& [function, cancelable] : due) {
        function();
    }
    EXPECT_EQ(order, (std::vector<std::string>{"earliest", "first", "second"}));
    EXPECT_TRUE(due[0].second);
    EXPECT_FALSE(due[2].second);
    EXPECT_EQ(schedule.filter_and_erase_tasks(t0 + 1s).size(), 1u);
    EXPECT_TRUE(schedule.empty());
}

TEST_F(QueueExecutorTest, ExecutorsOnOneQueueSerialiseButWaitAndCancelOnlyTheirOwnWork) {
    QueueExecutor a(queue);
    QueueExecutor b(queue);
    Journal journal;
    Gate a1_started, a1_release;
    a.execute(
        [&] {
            a1_started.open();
            a1_release.wait();
            journal.add("a1");
        },
        Type::Cancelable);
    ASSERT_TRUE(a1_started.wait());
    b.execute([&] { journal.add("b1"); }, Type::Cancelable);

    b.cancel();  // returns without waiting for a1
    b.wait();
    a1_release.open();
    a.wait();
    EXPECT_EQ(journal.get(), (std::vector<std::string>{"a1"}));

    b.execute([&] { journal.add("b2"); }, Type::Cancelable);
    b.wait();
    EXPECT_EQ(journal.get(), (std::vector<std::string>{"a1", "b2"}));
}

TEST_F(QueueExecutorTest, WorkOfAnotherExecutorRunsOnlyAfterTheSlowPieceBeforeIt) {
    QueueExecutor a(queue);
    QueueExecutor b(queue);
    Journal journal;
    Gate started, release;
    block_queue(a, started, release, &journal);
    b.execute([&] { journal.add("b1"); }, Type::Cancelable);
    auto waiter = std::async(std::launch::async, [&] { b.wait(); });
    EXPECT_EQ(waiter.wait_for(30ms), std::future_status::timeout);
    release.open();
    ASSERT_EQ(waiter.wait_for(patience), std::future_status::ready);
    EXPECT_EQ(journal.get(), (std::vector<std::string>{"blocker", "b1"}));
}

TEST_F(QueueExecutorTest, ExecuteAfterShutdownRunsNothingAndReturnsAnEmptyOperation) {
    QueueExecutor executor(queue);
    executor.shutdown();
    std::atomic<bool> ran{false};
    auto operation = executor.execute([&] { ran = true; }, Type::NonCancelable);
    operation.wait();
    EXPECT_TRUE(operation.is_cancelable());
    EXPECT_NO_THROW(operation.cancel());
    QueueExecutor probe(queue);
    probe.execute([] {}, Type::Cancelable).wait();
    EXPECT_FALSE(ran);
    EXPECT_EQ(queue->ticket_count(), 0u);
}

TEST_F(QueueExecutorTest, ShutdownDropsPendingCancelableWorkAndRunsTheRest) {
    QueueExecutor executor(queue);
    Journal journal;
    Gate started, release;
    block_queue(executor, started, release, &journal);
    executor.execute([&] { journal.add("cancelable 1"); }, Type::Cancelable);
    executor.execute([&] { journal.add("non-cancelable"); }, Type::NonCancelable);
    executor.execute([&] { journal.add("cancelable 2"); }, Type::Cancelable);

    auto shutdown = std::async(std::launch::async, [&] { executor.shutdown(); });
    EXPECT_EQ(shutdown.wait_for(30ms), std::future_status::timeout);
    release.open();
    ASSERT_EQ(shutdown.wait_for(patience), std::future_status::ready);
    EXPECT_EQ(journal.get(), (std::vector<std::string>{"blocker", "non-cancelable"}));
}

TEST_F(QueueExecutorTest, DestroyingAnExecutorWaitsForItsNonCancelableWork) {
    auto executor = std::make_unique<QueueExecutor>(queue);
    QueueExecutor other(queue);
    Gate started, release;
    block_queue(other, started, release);
    std::atomic<int> runs{0};
    for (int i = 0; i < 3; ++i) {
        executor->execute([&] { ++runs; }, Type::NonCancelable);
    }
    auto destroyer = std::async(std::launch::async, [&] { executor.reset(); });
    EXPECT_EQ(destroyer.wait_for(30ms), std::future_status::timeout);
    release.open();
    ASSERT_EQ(destroyer.wait_for(patience), std::future_status::ready);
    EXPECT_EQ(runs, 3);
}

TEST_F(QueueExecutorTest, ThrowingWorkDoesNotStopTheNextPieceOrTheWait) {
    QueueExecutor executor(queue);
    std::atomic<bool> next_ran{false};
    executor.execute([] { throw std::runtime_error("boom"); }, Type::Cancelable);
    executor.execute([&] { next_ran = true; }, Type::NonCancelable);
    executor.wait();
    EXPECT_TRUE(next_ran);
    executor.cancel();  // the thrown piece's record is pruned, nothing left to handle
}

TEST_F(QueueExecutorTest, WaitFromInsideItsOwnWorkRunsThePendingPiecesInline) {
    QueueExecutor executor(queue);
    Journal journal;
    Gate go;
    std::thread::id outer_thread;
    std::thread::id inner_threads[2];
    executor.execute(
        [&] {
            outer_thread = std::this_thread::get_id();
            go.wait();
            executor.wait();
            journal.add("outer resumed");
        },
        Type::Cancelable);
    for (int i = 0; i < 2; ++i) {
        executor.execute(
            [&, i] {
                inner_threads[i] = std::this_thread::get_id();
                journal.add("inner " + std::to_string(i));
            },
            Type::Cancelable);
    }
    go.open();
    ASSERT_TRUE(journal.wait_for_size(3));
    EXPECT_EQ(journal.get(), (std::vector<std::string>{"inner 0", "inner 1", "outer resumed"}));
    EXPECT_EQ(inner_threads[0], outer_thread);
    EXPECT_EQ(inner_threads[1], outer_thread);
}

TEST_F(QueueExecutorTest, CancelAndShutdownFromInsideOwnWorkDoNotDeadlock) {
    QueueExecutor executor(queue);
    Journal journal;
    Gate go;
    executor.execute(
        [&] {
            go.wait();
            executor.cancel();
            journal.add("cancel returned");
            executor.shutdown();
            journal.add("shutdown returned");
        },
        Type::Cancelable);
    executor.execute([&] { journal.add("cancelable"); }, Type::Cancelable);
    executor.execute([&] { journal.add("non-cancelable"); }, Type::NonCancelable);
    go.open();
    ASSERT_TRUE(journal.wait_for_size(3));
    executor.wait();
    EXPECT_EQ(journal.get(), (std::vector<std::string>{"non-cancelable", "cancel returned", "shutdown returned"}));
}

TEST_F(QueueExecutorTest, WaitCoversWorkExecutedByRunningWork) {
    QueueExecutor executor(queue);
    QueueExecutor other(queue);
    Gate started, release;
    block_queue(other, started, release);
    std::atomic<bool> second_ran{false};
    executor.execute(
        [&] {
            executor.execute(
                [&] {
                    std::this_thread::sleep_for(10ms);
                    second_ran = true;
                },
                Type::Cancelable);
        },
        Type::Cancelable);
    auto waiter = std::async(std::launch::async, [&] { executor.wait(); });
    std::this_thread::sleep_for(10ms);
    release.open();
    ASSERT_EQ(waiter.wait_for(patience), std::future_status::ready);
    EXPECT_TRUE(second_ran);
}

TEST_F(QueueExecutorTest, CancellingANonCancelableHandleThrowsAndTheWorkStillRuns) {
    QueueExecutor executor(queue);
    Gate started, release;
    block_queue(executor, started, release);
    std::atomic<bool> ran{false};
    auto operation = executor.execute([&] { ran = true; }, Type::NonCancelable);
    EXPECT_FALSE(operation.is_cancelable());
    try {
        operation.cancel();
        ADD_FAILURE() << "cancel did not throw";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "This operation is not cancelable.");
    }
    auto cancelable = executor.execute([] {}, Type::Cancelable);
    EXPECT_TRUE(cancelable.is_cancelable());
    release.open();
    operation.wait();
    EXPECT_TRUE(ran);
}

TEST_F(QueueExecutorTest, CancellingAPendingHandleDropsOnlyThatPiece) {
    QueueExecutor executor(queue);
    Gate started, release;
    block_queue(executor, started, release);
    Journal journal;
    auto first = executor.execute([&] { journal.add("first"); }, Type::Cancelable);
    executor.execute([&] { journal.add("second"); }, Type::Cancelable);
    first.cancel();
    release.open();
    executor.wait();
    EXPECT_EQ(journal.get(), (std::vector<std::string>{"second"}));
    first.wait();  // over: returns at once
}

TEST_F(QueueExecutorTest, HandlesOutlivingTheirExecutorAndQueueDoNothing) {
    support::Operation operation;
    {
        auto own_queue = std::make_shared<OperationalQueue>(pool);
        QueueExecutor executor(own_queue);
        operation = executor.execute([] {}, Type::Cancelable);
    }
    operation.wait();
    EXPECT_NO_THROW(operation.cancel());
}

class QueueExecutorScheduleTest : public QueueExecutorTest {
protected:
    void SetUp() override { pool->set_tick_interval(20ms); }
};

TEST_F(QueueExecutorScheduleTest, DueWorkRunsInTimeThenCallOrder) {
    QueueExecutor executor(queue);
    Journal journal;
    const auto at = Clock::now() + 100ms;
    executor.schedule(at, [&] { journal.add("first"); }, Type::Cancelable);
    executor.schedule(at, [&] { journal.add("second"); }, Type::NonCancelable);
    executor.schedule(at, [&] { journal.add("third"); }, Type::Cancelable);
    executor.schedule(at - 50ms, [&] { journal.add("earlier"); }, Type::Cancelable);
    ASSERT_TRUE(journal.wait_for_size(4));
    EXPECT_EQ(journal.get(), (std::vector<std::string>{"earlier", "first", "second", "third"}));
}

TEST_F(QueueExecutorScheduleTest, WaitAndCancelLeaveDelayedWorkAloneShutdownDropsIt) {
    QueueExecutor executor(queue);
    Journal journal;
    const auto start = Clock::now();
    executor.schedule(start + 150ms, [&] { journal.add("kept"); }, Type::Cancelable);
    executor.wait();
    executor.cancel();
    EXPECT_LT(ms_since(start), 150);
    ASSERT_TRUE(journal.wait_for_size(1));
    EXPECT_GE(ms_since(start), 150);

    const auto due = Clock::now() + 60ms;
    executor.schedule(due, [&] { journal.add("dropped"); }, Type::NonCancelable);
    executor.shutdown();
    executor.schedule(Clock::now(), [&] { journal.add("after shutdown"); }, Type::NonCancelable);
    QueueExecutor witness(queue);
    ASSERT_TRUE(wait_for_tick_past(witness, due + 60ms));
    EXPECT_EQ(journal.get(), (std::vector<std::string>{"kept"}));
}

TEST_F(QueueExecutorScheduleTest, DestroyingTheExecutorDropsDelayedWork) {
    std::atomic<bool> ran{false};
    const auto due = Clock::now() + 40ms;
    {
        QueueExecutor executor(queue);
        executor.schedule(due, [&] { ran = true; }, Type::NonCancelable);
    }
    QueueExecutor witness(queue);
    ASSERT_TRUE(wait_for_tick_past(witness, due + 60ms));
    EXPECT_FALSE(ran);
}

TEST(QueueExecutorDelayedWork, RunsNoEarlierThanItsTimeAndWithinAboutOneTickAfter) {
    QueueExecutor executor(std::make_shared<OperationalQueue>());  // the one-second "global-tp" tick
    Gate ran;
    Clock::time_point ran_at;
    const auto start = Clock::now();
    executor.schedule(start + 100ms, [&] {
        ran_at = Clock::now();
        ran.open();
    }, Type::Cancelable);
    ASSERT_TRUE(ran.wait());
    const auto delay = std::chrono::duration_cast<std::chrono::milliseconds>(ran_at - start).count();
    EXPECT_GE(delay, 100);
    EXPECT_LE(delay, 100 + 1100 + 300);  // one tick interval, with slack for a loaded machine
}

TEST(QueueExecutorDefaults, DefaultExecutorsShareTheGlobalQueue) {
    QueueExecutor a;
    QueueExecutor b;
    EXPECT_EQ(a.get_queue(), b.get_queue());
    EXPECT_EQ(a.get_queue(), support::Provider<std::shared_ptr<QueueExecutor>>::get()->get_queue());
    std::string name;
    Gate started, release;
    Journal journal;
    a.execute([&] {
        name = current_thread_name();
        started.open();
        release.wait();
        journal.add("a");
    }, Type::Cancelable);
    ASSERT_TRUE(started.wait());
    b.execute([&] { journal.add("b"); }, Type::Cancelable);
    release.open();
    b.wait();
    EXPECT_EQ(journal.get(), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(name.rfind("global-tp-", 0), 0u) << name;
}

}  // namespace
