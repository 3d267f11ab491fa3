#include "support/threads/ConditionVariable.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

using Counter = support::ConditionVariable<unsigned long>;
using support::NotifyMode;

void increment(Counter& counter) {
    counter.perform(support::operations::increment<unsigned long>, NotifyMode::All);
}

void decrement(Counter& counter, NotifyMode mode = NotifyMode::All) {
    counter.perform(support::operations::decrement<unsigned long>, mode);
}

// Starts a thread that waits for the value and reports when it returned.
std::future<void> wait_async(Counter& counter, unsigned long expected, std::atomic<int>& entered) {
    return std::async(std::launch::async, [&counter, expected, &entered] {
        ++entered;
        counter.wait(expected);
    });
}

// A returned wait can be observed at once; a blocked one only as "still blocked after a while".
bool finishes_soon(std::future<void>& done) {
    return done.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
}

bool still_blocked(std::future<void>& done) {
    return done.wait_for(std::chrono::milliseconds(100)) == std::future_status::timeout;
}

TEST(ConditionVariableTest, OperationsChangeTheValueByOne) {
    int value = 5;
    support::operations::increment(value);
    support::operations::increment(value);
    support::operations::decrement(value);
    EXPECT_EQ(6, value);

    support::ConditionVariable<int> counter(0);
    counter.perform(support::operations::increment<int>, NotifyMode::All);
    counter.wait(1);
}

TEST(ConditionVariableTest, WaitForTheCurrentValueReturnsAtOnce) {
    Counter counter(0);
    counter.wait(0);
    increment(counter);
    counter.wait(1);
}

TEST(ConditionVariableTest, NotifyAllWakesEveryWaiter) {
    Counter counter(0);
    increment(counter);
    std::atomic<int> entered{0};
    auto first = wait_async(counter, 0, entered);
    auto second = wait_async(counter, 0, entered);
    while (entered < 2) {
        std::this_thread::yield();
    }
    decrement(counter);
    EXPECT_TRUE(finishes_soon(first));
    EXPECT_TRUE(finishes_soon(second));
}

TEST(ConditionVariableTest, WaiterKeepsWaitingWhenTheValueMovesAwayAgain) {
    Counter counter(0);
    increment(counter);
    std::atomic<int> entered{0};
    auto waiter = wait_async(counter, 0, entered);
    // Under the counter's own lock the waiter cannot run between the two changes.
    counter.perform(
        [](unsigned long& value) {
            --value;
            ++value;
        },
        NotifyMode::All);
    EXPECT_TRUE(still_blocked(waiter));
    decrement(counter);
    EXPECT_TRUE(finishes_soon(waiter));
}

// A value whose comparisons are counted, so the test knows when a waiter has tested it under
// the lock (and therefore is blocked in the wait once the lock is free again).
std::atomic<int> probe_comparisons{0};

struct Probe {
    int value = 0;
    bool operator==(const Probe& other) const {
        ++probe_comparisons;
        return value == other.value;
    }
};

TEST(ConditionVariableTest, NotifyOneWakesOneWaiterAtATime) {
    probe_comparisons = 0;
    support::ConditionVariable<Probe> counter(Probe{1});
    auto wait_for_zero = [&counter] { return std::async(std::launch::async, [&counter] { counter.wait(Probe{0}); }); };
    auto first = wait_for_zero();
    auto second = wait_for_zero();
    while (probe_comparisons < 2) {
        std::this_thread::yield();
    }
    // Both have tested the value under the lock; a perform that gets the lock finds both waiting.
    counter.perform([](Probe& probe) { probe.value = 0; }, NotifyMode::One);

    auto is_ready = [](std::future<void>& done) {
        return done.wait_for(std::chrono::milliseconds(0)) == std::future_status::ready;
    };
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!is_ready(first) && !is_ready(second) && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::yield();
    }
    ASSERT_TRUE(is_ready(first) || is_ready(second));
    std::future<void>& blocked = is_ready(first) ? second : first;
    EXPECT_TRUE(still_blocked(blocked));  // the other one stays until the next perform
    counter.perform([](Probe&) {}, NotifyMode::One);
    EXPECT_TRUE(finishes_soon(blocked));
}

TEST(ConditionVariableTest, ThrowingModificationLeavesTheLockFree) {
    Counter counter(0);
    EXPECT_THROW(counter.perform(
                     [](unsigned long& value) {
                         value = 3;
                         throw std::runtime_error("modification failed");
                     },
                     NotifyMode::All),
                 std::runtime_error);
    counter.wait(3);  // the change made before the throw stays
    decrement(counter);
    counter.wait(2);
}

TEST(ConditionVariableTest, ManyThreadsBalanceTheCounter) {
    Counter counter(0);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&counter] {
            for (int i = 0; i < 1000; ++i) {
                increment(counter);
                decrement(counter);
            }
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    counter.wait(0);
}

}  // namespace
