#include "support/execution/QueueDispatcher.h"

#include "ExecutionTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>

namespace {

using namespace execution_test;
using support::OperationalQueue;
using support::QueueDispatcher;
using support::ThreadPool;

// Blocks the dispatcher thread until `release` opens, so that later posts stay pending.
void block_dispatcher(QueueDispatcher& dispatcher, Gate& started, Gate& release) {
    dispatcher.post([&] {
        started.open();
        release.wait();
    });
    ASSERT_TRUE(started.wait());
}

TEST(QueueDispatcherDefaults, DispatchersShareTheSingleDispatcherThreadInPostingOrder) {
    QueueDispatcher first(true);
    first.post([] {}).wait();  // the worker names itself once it runs
    const int threads_before = count_threads_named("dispatcher-1");
    QueueDispatcher second(true);
    EXPECT_EQ(1, threads_before);
    EXPECT_EQ(1, count_threads_named("dispatcher-1")) << "a second dispatcher starts no thread";

    Journal journal;
    std::atomic<int> concurrent{0};
    std::atomic<bool> overlapped{false};
    auto callback = [&](const std::string& name) {
        return [&, name] {
            overlapped = overlapped || concurrent.fetch_add(1) != 0;
            std::this_thread::sleep_for(1ms);
            journal.add(name + "@" + current_thread_name());
            concurrent.fetch_sub(1);
        };
    };
    for (int i = 0; i < 5; ++i) {
        first.post(callback("a" + std::to_string(i)));
        second.post(callback("b" + std::to_string(i)));
    }
    first.shutdown();
    second.shutdown();

    std::vector<std::string> expected;
    for (int i = 0; i < 5; ++i) {
        expected.push_back("a" + std::to_string(i) + "@dispatcher-1");
        expected.push_back("b" + std::to_string(i) + "@dispatcher-1");
    }
    EXPECT_EQ(expected, journal.get());
    EXPECT_FALSE(overlapped);
}

TEST(QueueDispatcherDefaults, PostNeverRunsOnTheCallingThread) {
    QueueDispatcher dispatcher(true);
    std::promise<std::thread::id> ran_on;
    dispatcher.post([&] { ran_on.set_value(std::this_thread::get_id()); });
    EXPECT_NE(std::this_thread::get_id(), ran_on.get_future().get());
}

class QueueDispatcherTest : public ::testing::Test {
protected:
    std::shared_ptr<OperationalQueue> queue =
        std::make_shared<OperationalQueue>(std::make_shared<ThreadPool>(1, true, "qd-test"));
};

TEST_F(QueueDispatcherTest, ShutdownRunsEveryPendingCallbackThenRefusesPosts) {
    QueueDispatcher blocker(queue, true);
    QueueDispatcher dispatcher(queue, true);
    Gate started;
    Gate release;
    block_dispatcher(blocker, started, release);
    std::atomic<int> ran{0};
    for (int i = 0; i < 3; ++i) {
        dispatcher.post([&] { ++ran; });
    }
    auto shutdown = std::async(std::launch::async, [&] { dispatcher.shutdown(); });
    EXPECT_EQ(std::future_status::timeout, shutdown.wait_for(50ms)) << "shutdown must wait for its callbacks";
    release.open();
    shutdown.get();
    EXPECT_EQ(3, ran);

    bool late_ran = false;
    auto late = dispatcher.post([&] { late_ran = true; });
    late.wait();
    blocker.shutdown();
    EXPECT_FALSE(late_ran);
}

TEST_F(QueueDispatcherTest, DestroyingBlocksUntilItsCallbacksRanAndOthersStillRunAfterwards) {
    QueueDispatcher other(queue, true);
    Journal journal;
    Gate started;
    Gate release;
    block_dispatcher(other, started, release);
    auto dispatcher = std::make_unique<QueueDispatcher>(queue, true);
    dispatcher->post([&] { journal.add("mine-1"); });
    dispatcher->post([&] { journal.add("mine-2"); });
    other.post([&] { journal.add("other"); });

    std::thread releaser([&] {
        std::this_thread::sleep_for(20ms);
        release.open();
    });
    dispatcher.reset();
    const auto at_destruction = journal.get();
    ASSERT_GE(at_destruction.size(), 2u) << "destruction returned before its callbacks ran";
    EXPECT_EQ("mine-1", at_destruction[0]);
    EXPECT_EQ("mine-2", at_destruction[1]);
    releaser.join();
    other.shutdown();
    EXPECT_EQ((std::vector<std::string>{"mine-1", "mine-2", "other"}), journal.get());
}

TEST_F(QueueDispatcherTest, ACancelableDispatcherDropsWhatHasNotStarted) {
    QueueDispatcher blocker(queue, true);
    QueueDispatcher dispatcher(queue, false);
    Gate started;
    Gate release;
    block_dispatcher(blocker, started, release);
    std::atomic<int> ran{0};
    auto operation = dispatcher.post([&] { ++ran; });
    dispatcher.post([&] { ++ran; });
    EXPECT_TRUE(operation.is_cancelable());
    dispatcher.shutdown();
    release.open();
    blocker.shutdown();
    EXPECT_EQ(0, ran);
}

TEST_F(QueueDispatcherTest, CancellingANonCancelablePostFailsAndTheCallbackStillRuns) {
    QueueDispatcher dispatcher(queue, true);
    std::atomic<bool> ran{false};
    Gate started;
    Gate release;
    block_dispatcher(dispatcher, started, release);
    auto operation = dispatcher.post([&] { ran = true; });
    EXPECT_FALSE(operation.is_cancelable());
    try {
        operation.cancel();
        ADD_FAILURE() << "cancel must throw";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ("This operation is not cancelable.", error.what());
    }
    release.open();
    operation.wait();
    EXPECT_TRUE(ran);
}

// Owners shut their dispatcher down from a callback chain that runs on the dispatcher's thread
// (a request re-sent or destroyed from its own response callback): this must not deadlock.
TEST_F(QueueDispatcherTest, ShutdownFromOneOfItsOwnCallbacksRunsThePendingOnesInline) {
    QueueDispatcher other(queue, true);
    auto dispatcher = std::make_shared<QueueDispatcher>(queue, true);
    Journal journal;
    std::promise<void> finished;
    dispatcher->post([&] {
        journal.add("first");
        other.post([&] { journal.add("other"); });
        dispatcher->post([&] { journal.add("second"); });
        dispatcher->shutdown();
        journal.add("after-shutdown");
        finished.set_value();
    });
    ASSERT_EQ(std::future_status::ready, finished.get_future().wait_for(patience));
    other.shutdown();
    EXPECT_EQ((std::vector<std::string>{"first", "other", "second", "after-shutdown"}), journal.get());
}

TEST_F(QueueDispatcherTest, DestroyingADispatcherFromItsOwnCallbackDoesNotDeadlock) {
    auto dispatcher = std::make_unique<QueueDispatcher>(queue, true);
    Journal journal;
    std::promise<void> finished;
    QueueDispatcher* raw = dispatcher.get();
    raw->post([&] {
        dispatcher->post([&] { journal.add("pending"); });
        dispatcher.reset();
        journal.add("destroyed");
        finished.set_value();
    });
    ASSERT_EQ(std::future_status::ready, finished.get_future().wait_for(patience));
    EXPECT_EQ((std::vector<std::string>{"pending", "destroyed"}), journal.get());
}

TEST_F(QueueDispatcherTest, AThrowingCallbackDoesNotStopTheNextOne) {
    QueueDispatcher dispatcher(queue, true);
    std::atomic<bool> ran{false};
    dispatcher.post([] { throw std::runtime_error("callback failed"); });
    dispatcher.post([&] { ran = true; });
    dispatcher.shutdown();
    EXPECT_TRUE(ran);
}

}  // namespace
