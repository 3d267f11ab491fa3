#include "support/execution/Scheduler.h"

#include "ExecutionTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <memory>
#include <string>
#include <thread>

namespace {

using namespace execution_test;
using support::Scheduler;
using support::SchedulerTask;

SchedulerTask one_shot(int id, std::uint32_t interval, std::function<void()> function) {
    SchedulerTask task(id, interval, std::move(function));
    task.set_repeat(false);
    return task;
}

TEST(SchedulerTask, DefaultsAndTheRepeatingConstructor) {
    SchedulerTask empty;
    EXPECT_EQ(0, empty.get_id());
    EXPECT_EQ(0u, empty.get_interval());
    EXPECT_FALSE(empty.get_repeat());
    int calls = 0;
    SchedulerTask task(7, 100, [&] { ++calls; });
    EXPECT_TRUE(task.get_repeat());
    task.execute();
    task.get_task()();
    EXPECT_EQ(2, calls);
}

// A scheduler on a clock the test moves, polled by hand: no timer thread runs.
class ManualClockScheduler : public ::testing::Test {
protected:
    void advance_and_poll(std::chrono::milliseconds by) {
        now += by.count();
        scheduler.run_due_tasks();
    }

    std::atomic<std::int64_t> now{1'000'000};
    Scheduler scheduler{60000, [this] { return now.load(); }};
    Journal journal;
};

TEST_F(ManualClockScheduler, AOneShotTaskRunsOnceAtItsIntervalAndIsGone) {
    scheduler.add(one_shot(1, 200, [&] { journal.add("ran"); }));
    EXPECT_EQ(1u, scheduler.size());
    advance_and_poll(199ms);
    EXPECT_TRUE(journal.get().empty()) << "not due before its interval";
    advance_and_poll(1ms);
    EXPECT_EQ((std::vector<std::string>{"ran"}), journal.get());
    EXPECT_EQ(0u, scheduler.size());
    EXPECT_FALSE(scheduler.find(1).has_value());
    advance_and_poll(10s);
    EXPECT_EQ(1u, journal.get().size()) << "a one-shot task runs once";
}

TEST_F(ManualClockScheduler, ATaskAddedForAWallClockTimeRunsAtTheFirstPollFromThatTime) {
    scheduler.add(one_shot(1, 0, [&] { journal.add("ran"); }), std::chrono::milliseconds(now + 500));
    advance_and_poll(499ms);
    EXPECT_TRUE(journal.get().empty());
    advance_and_poll(700ms);
    EXPECT_EQ(1u, journal.get().size());
}

TEST_F(ManualClockScheduler, AddingTheSameIdReplacesTheEntry) {
    scheduler.add(one_shot(3, 30, [&] { journal.add("first"); }));
    scheduler.add(one_shot(3, 30, [&] { journal.add("second"); }));
    EXPECT_EQ(1u, scheduler.size());
    ASSERT_TRUE(scheduler.find(3).has_value());
    advance_and_poll(30ms);
    advance_and_poll(30ms);
    EXPECT_EQ((std::vector<std::string>{"second"}), journal.get());
}

TEST_F(ManualClockScheduler, ARepeatingTaskRunsOncePerPollAndCountsItsIntervalFromThatPoll) {
    int runs = 0;
    scheduler.add(SchedulerTask(1, 10, [&] { ++runs; }));
    // A poll long after the task came due runs it once, not once per interval missed.
    advance_and_poll(100ms);
    EXPECT_EQ(1, runs);
    advance_and_poll(9ms);
    EXPECT_EQ(1, runs) << "the next run is an interval after the poll that ran it";
    advance_and_poll(1ms);
    EXPECT_EQ(2, runs);
    EXPECT_EQ(1u, scheduler.size()) << "a repeating task stays";
}

TEST(Scheduler, DueTasksOfOneTickRunOneShotsByTimeThenRepeatingOnes) {
    Scheduler scheduler(1000);
    Journal journal;
    const auto now = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::system_clock::now().time_since_epoch());
    scheduler.add(SchedulerTask(1, 500, [&] { journal.add("repeating"); }), now - 10ms);
    scheduler.add(one_shot(2, 0, [&] { journal.add("later"); }), now - 20ms);
    scheduler.add(one_shot(3, 0, [&] { journal.add("earlier"); }), now - 30ms);
    // The first tick comes at start and finds all three due.
    scheduler.start();
    ASSERT_TRUE(journal.wait_for_size(3));
    scheduler.stop();
    EXPECT_EQ((std::vector<std::string>{"earlier", "later", "repeating"}), journal.get());
    EXPECT_EQ(1u, scheduler.size());
}

TEST(Scheduler, ATaskMayChangeItsOwnSchedulerWhileItRuns) {
    Scheduler scheduler(10);
    Journal journal;
    std::atomic<int> self_runs{0};
    scheduler.add(SchedulerTask(1, 0, [&] {
        if (++self_runs == 1) {
            scheduler.remove(1);
            scheduler.add(one_shot(2, 0, [&] { journal.add("added"); }));
            scheduler.add(one_shot(1, 0, [&] { journal.add("re-added"); }));
            EXPECT_TRUE(scheduler.find(2).has_value());
            EXPECT_TRUE(scheduler.is_running());
            journal.add("self");
        }
    }));
    scheduler.start();
    ASSERT_TRUE(journal.wait_for_size(3));
    scheduler.stop();
    auto events = journal.get();
    EXPECT_EQ("self", events.front());
    EXPECT_EQ(0u, scheduler.size());
}

TEST(Scheduler, StartStopAndIsRunning) {
    Scheduler scheduler(10);
    EXPECT_FALSE(scheduler.is_running());
    scheduler.stop();  // stopping a stopped scheduler must not break the next start
    scheduler.start();
    scheduler.start();
    EXPECT_TRUE(scheduler.is_running());
    std::promise<void> ran;
    scheduler.add(one_shot(1, 0, [&] { ran.set_value(); }));
    EXPECT_EQ(std::future_status::ready, ran.get_future().wait_for(patience));
    scheduler.stop();
    EXPECT_FALSE(scheduler.is_running());

    // Stopped and started again, it ticks again.
    std::promise<void> again;
    scheduler.add(one_shot(2, 0, [&] { again.set_value(); }));
    scheduler.start();
    EXPECT_EQ(std::future_status::ready, again.get_future().wait_for(patience));
}

TEST(Scheduler, TasksAddedWhileStoppedRunAtTheFirstTickAfterStart) {
    Scheduler scheduler(60000);
    std::promise<void> ran;
    scheduler.add(one_shot(1, 0, [&] { ran.set_value(); }));
    scheduler.start();
    EXPECT_EQ(std::future_status::ready, ran.get_future().wait_for(patience)) << "the first tick comes at once";
}

TEST(Scheduler, DestroyingWaitsForTheTickInProgressAndNothingRunsAfterwards) {
    auto scheduler = std::make_unique<Scheduler>(10);
    Gate started;
    std::atomic<bool> finished{false};
    std::atomic<int> after{0};
    scheduler->add(one_shot(1, 0, [&] {
        started.open();
        std::this_thread::sleep_for(50ms);
        finished = true;
    }));
    scheduler->add(one_shot(2, 60000, [&] { ++after; }));
    scheduler->start();
    ASSERT_TRUE(started.wait());
    scheduler.reset();
    EXPECT_TRUE(finished);
    EXPECT_EQ(0, after);
}

// `find` hands out a copy, so a reader racing with ticks and replacements never touches a freed
// entry (ThreadSanitizer and the address sanitizer would flag a reference into the list).
TEST(Scheduler, FindIsSafeWhileOtherThreadsReplaceAndRunTheEntry) {
    Scheduler scheduler(1);
    std::atomic<bool> stop{false};
    scheduler.start();
    std::thread writer([&] {
        for (int i = 0; !stop; ++i) {
            scheduler.add(one_shot(5, 0, [] {}));
            if (i % 3 == 0) {
                scheduler.remove(5);
            }
        }
    });
    int found = 0;
    int intact = 0;
    for (int i = 0; i < 20000; ++i) {
        if (auto task = scheduler.find(5)) {
            ++found;
            intact += task->get_id() == 5 && !task->get_repeat() && task->get_task() ? 1 : 0;
        }
    }
    stop = true;
    writer.join();
    scheduler.stop();
    EXPECT_EQ(found, intact);
}

}  // namespace
