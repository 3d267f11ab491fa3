#include "common/log/LogSinkCapture.h"
#include "qirstream/flow/MessageDispatcher.h"
#include "support/log/Log.h"

#include <gtest/gtest.h>

#include <memory>

#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

namespace qirstream {
namespace {

using namespace std::chrono_literals;

// Records the values that queued items append and lets a test wait for a count.
class Recorder {
public:
    void Add(int value) {
        {
            std::lock_guard<std::mutex> lock(mutex);
            values.push_back(value);
        }
        changed.notify_all();
    }
    bool WaitFor(std::size_t count) {
        std::unique_lock<std::mutex> lock(mutex);
        return changed.wait_for(lock, 5s, [&] { return values.size() >= count; });
    }
    std::vector<int> Values() {
        std::lock_guard<std::mutex> lock(mutex);
        return values;
    }

private:
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<int> values;
};

TEST(MessageDispatcherTest, ItemsQueuedBeforeAndDuringTheLoopRunOldestFirst) {
    MessageDispatcher dispatcher;
    Recorder recorder;
    dispatcher.Queue([&] { recorder.Add(1); });
    dispatcher.Queue([&] {
        recorder.Add(2);
        dispatcher.Queue([&] { recorder.Add(4); });
    });
    dispatcher.Queue([&] { recorder.Add(3); });
    dispatcher.Execute(false);
    ASSERT_TRUE(recorder.WaitFor(4));
    dispatcher.Stop();
    EXPECT_EQ(recorder.Values(), (std::vector<int>{1, 2, 3, 4}));
}

TEST(MessageDispatcherTest, KeepsTheOrderOfEachProducerThread) {
    constexpr int producers = 8;
    constexpr int perProducer = 2000;
    MessageDispatcher dispatcher;
    dispatcher.Execute(false);
    Recorder recorder;
    std::vector<std::thread> threads;
    for (int p = 0; p < producers; ++p) {
        threads.emplace_back([&, p] {
            for (int i = 0; i < perProducer; ++i) {
                dispatcher.Queue([&recorder, value = p * perProducer + i] { recorder.Add(value); });
            }
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    ASSERT_TRUE(recorder.WaitFor(producers * perProducer));
    dispatcher.Stop();
    std::vector<int> last(producers, -1);
    for (int value : recorder.Values()) {
        const int producer = value / perProducer;
        EXPECT_GT(value, last[producer]);
        last[producer] = value;
    }
    EXPECT_EQ(recorder.Values().size(), static_cast<std::size_t>(producers * perProducer));
}

TEST(MessageDispatcherTest, StopWaitsForTheRunningItemAndLeavesTheRestForTheNextLoop) {
    MessageDispatcher dispatcher;
    Recorder recorder;
    std::promise<void> entered;
    std::promise<void> release;
    auto released = release.get_future().share();
    dispatcher.Queue([&] {
        entered.set_value();
        released.wait();
        recorder.Add(1);
    });
    dispatcher.Queue([&] { recorder.Add(2); });
    dispatcher.Queue([&] { recorder.Add(3); });
    dispatcher.Execute(false);
    entered.get_future().wait();

    auto stopped = std::async(std::launch::async, [&] { dispatcher.Stop(); });
    EXPECT_EQ(stopped.wait_for(50ms), std::future_status::timeout);
    release.set_value();
    stopped.get();
    EXPECT_EQ(recorder.Values(), (std::vector<int>{1}));

    dispatcher.Execute(false);
    ASSERT_TRUE(recorder.WaitFor(3));
    dispatcher.Stop();
    EXPECT_EQ(recorder.Values(), (std::vector<int>{1, 2, 3}));
}

TEST(MessageDispatcherTest, AThrowingItemIsLoggedAndTheNextOneRuns) {
    auto log = std::make_unique<corvane::test::LogSinkCapture>();
    for (bool inlineLoop : {false, true}) {
        MessageDispatcher dispatcher;
        Recorder recorder;
        dispatcher.Queue([] { throw std::runtime_error("broken step"); });
        dispatcher.Queue([] { throw 7; });
        dispatcher.Queue([&] { recorder.Add(1); });
        if (inlineLoop) {
            dispatcher.Queue([&] { dispatcher.Stop(); });
            dispatcher.Execute(true);
        } else {
            dispatcher.Execute(false);
            ASSERT_TRUE(recorder.WaitFor(1));
            dispatcher.Stop();
        }
        EXPECT_EQ(recorder.Values(), (std::vector<int>{1})) << "inline " << inlineLoop;
    }
    const auto logLines = log->all();
    log.reset();
    ASSERT_EQ(logLines.size(), 4u);
    EXPECT_NE(logLines[0].find("broken step"), std::string::npos) << logLines[0];
}

TEST(MessageDispatcherTest, InlineLoopEndsWhenStoppedFromAnotherThread) {
    MessageDispatcher dispatcher;
    Recorder recorder;
    auto loop = std::async(std::launch::async, [&] { dispatcher.Execute(true); });
    dispatcher.Queue([&] { recorder.Add(1); });
    ASSERT_TRUE(recorder.WaitFor(1));
    dispatcher.Stop();
    EXPECT_EQ(loop.wait_for(5s), std::future_status::ready);
}

TEST(MessageDispatcherTest, StopWithoutALoopAndTwiceReturnsAtOnce) {
    MessageDispatcher dispatcher;
    dispatcher.Stop();
    dispatcher.Execute(false);
    dispatcher.Stop();
    dispatcher.Stop();
    Recorder recorder;
    dispatcher.Queue([&] { recorder.Add(1); });
    EXPECT_TRUE(recorder.Values().empty());
}

}  // namespace
}  // namespace qirstream
