#include "support/threads/ThreadPool.h"

#include <gtest/gtest.h>

#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <fstream>
#include <future>
#include <latch>
#include <memory>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "ScopedThreadName.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

std::string system_thread_name(pid_t tid) {
    std::ifstream comm("/proc/self/task/" + std::to_string(tid) + "/comm");
    std::string name;
    std::getline(comm, name);
    return name;
}

// Time points of the ticks seen so far, with a wait for the n-th one.
class TickRecorder {
public:
    void record() {
        std::lock_guard<std::mutex> lock(mutex);
        ticks.push_back(Clock::now());
        condition.notify_all();
    }

    bool wait_for_ticks(std::size_t count, std::chrono::milliseconds limit) {
        std::unique_lock<std::mutex> lock(mutex);
        return condition.wait_for(lock, limit, [&] { return ticks.size() >= count; });
    }

    std::vector<Clock::time_point> snapshot() {
        std::lock_guard<std::mutex> lock(mutex);
        return ticks;
    }

private:
    std::mutex mutex;
    std::condition_variable condition;
    std::vector<Clock::time_point> ticks;
};

long long ms_between(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(to - from).count();
}

struct WorkerSeen {
    std::string name;
    std::string system_name;
};

// Runs one task per worker at the same time (each waits for all), so every worker reports.
std::vector<WorkerSeen> names_of_workers(support::ThreadPool& pool, std::size_t workers) {
    std::latch all_running(static_cast<std::ptrdiff_t>(workers));
    std::vector<std::future<WorkerSeen>> futures;
    for (std::size_t i = 0; i < workers; ++i) {
        futures.push_back(pool.add_task([&all_running] {
            all_running.arrive_and_wait();
            return WorkerSeen{support::Thread::get_current_thread_name(), system_thread_name(gettid())};
        }));
    }
    std::vector<WorkerSeen> seen;
    for (auto& future : futures) {
        seen.push_back(future.get());
    }
    std::sort(seen.begin(), seen.end(), [](const auto& a, const auto& b) { return a.name < b.name; });
    return seen;
}

TEST(ThreadPoolTest, WorkersAreNamedAfterThePool) {
    struct Case {
        std::string pool_name;
        std::size_t workers;
        std::vector<std::string> expected;
    };
    const std::vector<Case> cases = {
        {"global-tp", 4, {"global-tp-1", "global-tp-2", "global-tp-3", "global-tp-4"}},
        {"dispatcher", 1, {"dispatcher-1"}},
        {"averyverylongpool", 2, {"averyverylongpo", "averyverylongpo"}},  // cut for the system
    };
    for (const auto& c : cases) {
        support::ThreadPool pool(c.workers, false, c.pool_name);
        const auto seen = names_of_workers(pool, c.workers);
        ASSERT_EQ(c.expected.size(), seen.size());
        for (std::size_t i = 0; i < seen.size(); ++i) {
            EXPECT_EQ(c.expected[i], seen[i].name);
            EXPECT_EQ(c.expected[i], seen[i].system_name);
        }
    }
}

TEST(ThreadPoolTest, PoolWithoutNameHasUnnamedWorkers) {
    const support::testing::ScopedThreadName owner("pool-owner");
    support::ThreadPool pool(2, false, "");
    for (const auto& seen : names_of_workers(pool, 2)) {
        EXPECT_EQ("pool-owner", seen.name);  // the name a new thread inherits on Linux
    }
}

TEST(ThreadPoolTest, TaskResultsAndArgumentsTravelThroughTheFuture) {
    support::ThreadPool pool(2, false, "args");
    auto sum = pool.add_task([](int a, int b) { return a + b; }, 40, 2);
    auto text = pool.add_task([](std::unique_ptr<std::string> owned) { return *owned + "!"; },
                              std::make_unique<std::string>("moved"));
    auto nothing = pool.add_task([] {});
    EXPECT_EQ(42, sum.get());
    EXPECT_EQ("moved!", text.get());
    nothing.get();
}

TEST(ThreadPoolTest, OneWorkerRunsTasksInTheOrderAdded) {
    support::ThreadPool pool(1, false, "order");
    std::vector<int> order;  // touched only by the one worker
    std::vector<std::future<void>> futures;
    for (int i = 0; i < 100; ++i) {
        futures.push_back(pool.add_task([&order, i] { order.push_back(i); }));
    }
    futures.back().get();
    ASSERT_EQ(100u, order.size());
    EXPECT_TRUE(std::is_sorted(order.begin(), order.end()));
}

TEST(ThreadPoolTest, ThrowingTaskReportsThroughItsFutureAndTheWorkerGoesOn) {
    support::ThreadPool pool(1, false, "throws");
    std::vector<std::future<int>> failures;
    for (int i = 0; i < 50; ++i) {
        failures.push_back(pool.add_task([]() -> int { throw std::runtime_error("task failed"); }));
    }
    auto after = pool.add_task([] { return std::this_thread::get_id(); });
    for (auto& failure : failures) {
        EXPECT_THROW(failure.get(), std::runtime_error);
    }
    EXPECT_NE(std::thread::id(), after.get());
}

TEST(ThreadPoolTest, PoolWithoutWorkersNeverRunsAndBreaksThePromises) {
    std::atomic<int> runs{0};
    std::future<void> future;
    {
        support::ThreadPool pool(0, true, "none");
        future = pool.add_task([&runs] { ++runs; });
        EXPECT_TRUE(future.valid());
        EXPECT_EQ(std::future_status::timeout, future.wait_for(0ms));
    }
    EXPECT_EQ(0, runs);
    try {
        future.get();
        FAIL() << "no broken promise";
    } catch (const std::future_error& error) {
        EXPECT_EQ(std::future_errc::broken_promise, error.code());
    }
}

// One worker is held in a first task that keeps adding tasks to its own pool until the pool
// refuses (destruction has begun); then it returns and the test sees what ran.
struct DestructionRun {
    int queued_ran = 0;
    int queued = 0;
    bool late_future_valid = true;
};

DestructionRun destroy_while_busy(bool drain) {
    auto pool = std::make_unique<support::ThreadPool>(1, drain, "destroy");
    auto* raw = pool.get();
    std::atomic<int> queued_ran{0};
    std::atomic<int> queued{0};
    std::atomic<bool> late_future_valid{true};
    std::promise<void> first_running;
    pool->add_task([&] {
        for (;;) {
            auto future = raw->add_task([&queued_ran] { ++queued_ran; });
            if (!future.valid()) {
                late_future_valid = false;
                return;
            }
            if (++queued == 1) {
                first_running.set_value();  // something is queued behind this task now
            }
            std::this_thread::yield();
        }
    });
    first_running.get_future().wait();
    pool.reset();  // blocks until the first task (and, with drain, the queue) is done
    return {queued_ran.load(), queued.load(), late_future_valid.load()};
}

TEST(ThreadPoolTest, DestructionWithoutDrainDropsQueuedTasks) {
    const auto run = destroy_while_busy(false);
    EXPECT_FALSE(run.late_future_valid);
    EXPECT_GT(run.queued, 0);
    EXPECT_LE(run.queued_ran, 1);  // at most one further task per worker
}

TEST(ThreadPoolTest, DestructionWithDrainRunsEveryQueuedTask) {
    const auto run = destroy_while_busy(true);
    EXPECT_FALSE(run.late_future_valid);  // refused even with drain
    EXPECT_GT(run.queued, 0);
    EXPECT_EQ(run.queued, run.queued_ran);
}

TEST(ThreadPoolTest, DestructionFinishesTheRunningTasks) {
    std::atomic<int> finished{0};
    {
        support::ThreadPool pool(3, false, "finish");
        std::latch running(3);
        for (int i = 0; i < 3; ++i) {
            pool.add_task([&] {
                running.arrive_and_wait();
                std::this_thread::yield();
                ++finished;
            });
        }
        running.wait();
    }
    EXPECT_EQ(3, finished);
}

// A worker that polls for the next task: tasks handed over one at a time, each soon after the
// previous ended, all run in order, whether they come while it polls or after it fell asleep.
TEST(ThreadPoolTest, WorkerThatPollsBetweenTasksRunsEachHandOff) {
    for (const auto idle_spin : {std::chrono::microseconds(1), std::chrono::microseconds(std::chrono::hours(1))}) {
        support::ThreadPool pool(1, false, "poll", idle_spin);
        std::vector<int> order;
        for (int i = 0; i < 200; ++i) {
            pool.add_task([&order, i] { order.push_back(i); }).get();
        }
        ASSERT_EQ(order.size(), 200u);
        EXPECT_TRUE(std::is_sorted(order.begin(), order.end()));
    }
}

// The worker polls with a budget of an hour after quick hand-offs; destruction must not wait for it.
TEST(ThreadPoolTest, DestructionEndsAWorkerThatPolls) {
    for (const bool drain : {false, true}) {
        auto pool = std::make_unique<support::ThreadPool>(1, drain, "poll-end", std::chrono::hours(1));
        for (int i = 0; i < 3; ++i) {
            pool->add_task([] {}).get();
        }
        auto destroyed = std::async(std::launch::async, [&pool] { pool.reset(); });
        EXPECT_EQ(destroyed.wait_for(std::chrono::seconds(60)), std::future_status::ready) << "drain " << drain;
    }
}

TEST(ThreadPoolTest, ManyProducersAllTasksRun) {
    support::ThreadPool pool(4, false, "stress");
    std::atomic<int> runs{0};
    std::vector<std::thread> producers;
    std::mutex futures_mutex;
    std::vector<std::future<void>> futures;
    for (int p = 0; p < 4; ++p) {
        producers.emplace_back([&] {
            for (int i = 0; i < 2000; ++i) {
                auto future = pool.add_task([&runs] { ++runs; });
                std::lock_guard<std::mutex> lock(futures_mutex);
                futures.push_back(std::move(future));
            }
        });
    }
    for (auto& producer : producers) {
        producer.join();
    }
    for (auto& future : futures) {
        future.get();
    }
    EXPECT_EQ(8000, runs);
}

TEST(ThreadPoolTest, IdleWorkersTickAboutOncePerInterval) {
    const auto constructed = Clock::now();
    support::ThreadPool pool(2, false, "idle-tick");
    TickRecorder recorder;
    auto subscription = pool.connect_tick([&] { recorder.record(); });
    ASSERT_TRUE(recorder.wait_for_ticks(3, 10s));
    const auto ticks = recorder.snapshot();
    EXPECT_GE(ms_between(constructed, ticks[0]), 1000);
    for (std::size_t i = 1; i < 3; ++i) {
        // Ticks are more than an interval apart when they are emitted; the recorded times also
        // carry the delay before each callback ran, hence the small allowance.
        EXPECT_GE(ms_between(ticks[i - 1], ticks[i]), 950);
        EXPECT_LE(ms_between(ticks[i - 1], ticks[i]), 2500);
    }
}

TEST(ThreadPoolTest, ShorterTickIntervalAppliesFromTheNextWait) {
    support::ThreadPool pool(1, false, "short-tick");
    pool.set_tick_interval(500ms);
    TickRecorder recorder;
    auto subscription = pool.connect_tick([&] { recorder.record(); });
    ASSERT_TRUE(recorder.wait_for_ticks(4, 10s));
    const auto ticks = recorder.snapshot();
    for (std::size_t i = 2; i < 4; ++i) {  // the first gap may still follow the old wait
        EXPECT_GE(ms_between(ticks[i - 1], ticks[i]), 500);
        EXPECT_LE(ms_between(ticks[i - 1], ticks[i]), 950);
    }
}

TEST(ThreadPoolTest, ConcurrentChecksEmitOneTickPerInterval) {
    const auto constructed = Clock::now();
    support::ThreadPool pool(0, false, "manual-tick");  // no workers: only this test ticks
    pool.set_tick_interval(300ms);
    std::atomic<int> ticks{0};
    auto subscription = pool.connect_tick([&] { ++ticks; });

    pool.emit_tick();  // too early: the first tick comes one interval after construction
    EXPECT_EQ(0, ticks);

    std::this_thread::sleep_until(constructed + 400ms);  // time itself is the condition here
    std::latch start(8);
    std::vector<std::thread> checkers;
    for (int i = 0; i < 8; ++i) {
        checkers.emplace_back([&] {
            start.arrive_and_wait();
            pool.emit_tick();
        });
    }
    for (auto& checker : checkers) {
        checker.join();
    }
    EXPECT_EQ(1, ticks);
}

TEST(ThreadPoolTest, TickCallbacksMayAddTasksToTheSamePool) {
    support::ThreadPool pool(2, false, "tick-adds");
    pool.set_tick_interval(50ms);
    std::promise<int> added_ran;
    std::atomic<bool> added{false};
    auto subscription = pool.connect_tick([&] {
        if (!added.exchange(true)) {
            pool.add_task([&] { added_ran.set_value(7); });
        }
    });
    auto result = added_ran.get_future();
    ASSERT_EQ(std::future_status::ready, result.wait_for(10s));
    EXPECT_EQ(7, result.get());
    subscription.unsubscribe();
}

TEST(ThreadPoolTest, ThrowingTickCallbackDoesNotEndTheWorker) {
    support::ThreadPool pool(1, false, "tick-throws");
    pool.set_tick_interval(20ms);
    TickRecorder recorder;
    auto subscription = pool.connect_tick([&] {
        recorder.record();
        throw std::runtime_error("tick callback failed");
    });
    ASSERT_TRUE(recorder.wait_for_ticks(3, 10s));  // the worker survived several throws
    subscription.unsubscribe();                    // and the throws left nothing in flight
    EXPECT_EQ(5, pool.add_task([] { return 5; }).get());
}

TEST(ThreadPoolTest, UnsubscribedTickCallbackIsNotCalledAgain) {
    support::ThreadPool pool(2, false, "tick-unsub");
    pool.set_tick_interval(10ms);
    std::atomic<bool> unsubscribed{false};
    std::atomic<int> late_calls{0};
    TickRecorder recorder;
    auto subscription = pool.connect_tick([&] {
        if (unsubscribed) {
            ++late_calls;
        }
        recorder.record();
    });
    ASSERT_TRUE(recorder.wait_for_ticks(2, 10s));
    subscription.unsubscribe();
    unsubscribed = true;
    // Keep the pool ticking for a few more intervals with another callback.
    TickRecorder after;
    auto other = pool.connect_tick([&] { after.record(); });
    ASSERT_TRUE(after.wait_for_ticks(3, 10s));
    EXPECT_EQ(0, late_calls);
}

TEST(ThreadPoolTest, PoolReleasedOnItsOwnWorkerDoesNotHang) {
    auto pool = std::make_shared<support::ThreadPool>(2, true, "self-release");
    std::weak_ptr<support::ThreadPool> watch = pool;
    auto holder = std::make_shared<std::shared_ptr<support::ThreadPool>>(pool);
    auto done = std::make_shared<std::promise<void>>();
    std::promise<void> go;
    pool->add_task([holder, done, gate = go.get_future().share()] {
        gate.wait();
        holder->reset();  // the last owner goes on the pool's own worker
        done->set_value();
    });
    pool.reset();
    go.set_value();
    done->get_future().wait();
    EXPECT_TRUE(watch.expired());
}

}  // namespace
