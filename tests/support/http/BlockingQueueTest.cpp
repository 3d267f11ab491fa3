#include "support/http/BlockingQueue.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

TEST(BlockingQueueTest, PopFromAnEmptyQueueGivesAValueInitialisedElement) {
    support::BlockingQueue<int> queue;
    EXPECT_EQ(queue.pop_front(), 0);
    queue.push_back(7);
    queue.push_back(8);
    EXPECT_EQ(queue.pop_front(), 7);
    EXPECT_EQ(queue.pop_front(), 8);
    EXPECT_EQ(queue.pop_front(), 0);
}

// A consumer that waits with a spin gets every element of a producer that pushes one at a time,
// each after the previous was taken: whether it polls (budget of an hour) or sleeps (one
// microsecond) when the element comes.
TEST(BlockingQueueTest, ConsumerWaitingWithASpinTakesEveryHandOff) {
    for (const auto budget : {std::chrono::microseconds(1), std::chrono::microseconds(1h)}) {
        support::BlockingQueue<int> queue;
        std::mutex mutex;
        std::condition_variable taken_changed;
        std::vector<int> taken;
        std::thread consumer([&] {
            support::HandOffSpin spin(budget, 1h);
            for (;;) {
                queue.wait_for_data(&spin);
                const int element = queue.pop_front();
                if (element < 0) {
                    return;
                }
                std::lock_guard<std::mutex> lock(mutex);
                taken.push_back(element);
                taken_changed.notify_all();
            }
        });
        for (int i = 1; i <= 200; ++i) {
            queue.push_back(i);
            std::unique_lock<std::mutex> lock(mutex);
            taken_changed.wait(lock, [&] { return taken.size() == static_cast<size_t>(i); });
        }
        queue.push_back(-1);
        consumer.join();
        ASSERT_EQ(taken.size(), 200u);
        for (int i = 0; i < 200; ++i) {
            EXPECT_EQ(taken[static_cast<size_t>(i)], i + 1);
        }
    }
}

}  // namespace
