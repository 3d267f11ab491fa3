#include "support/threads/Timer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <memory>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

long long ms_between(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(to - from).count();
}

// Records every callback (time, thread) and lets the test wait for the n-th one.
class CallRecorder {
public:
    struct Call {
        Clock::time_point at;
        std::thread::id thread;
    };

    void record() {
        std::lock_guard<std::mutex> lock(mutex);
        calls.push_back({Clock::now(), std::this_thread::get_id()});
        condition.notify_all();
    }

    std::function<void()> callback() {
        return [this] { record(); };
    }

    bool wait_for_calls(std::size_t count, std::chrono::milliseconds limit = 10s) {
        std::unique_lock<std::mutex> lock(mutex);
        return condition.wait_for(lock, limit, [&] { return calls.size() >= count; });
    }

    std::vector<Call> snapshot() {
        std::lock_guard<std::mutex> lock(mutex);
        return calls;
    }

    std::size_t count() {
        std::lock_guard<std::mutex> lock(mutex);
        return calls.size();
    }

private:
    std::mutex mutex;
    std::condition_variable condition;
    std::vector<Call> calls;
};

TEST(TimerTest, AccessorsReportTheConfiguration) {
    support::Timer one_shot(8000, [] {});
    EXPECT_EQ(8000u, one_shot.get_interval());
    EXPECT_FALSE(one_shot.is_repeating());
    support::Timer repeating(250, [] {}, true, true);
    EXPECT_EQ(250u, repeating.get_interval());
    EXPECT_TRUE(repeating.is_repeating());
}

TEST(TimerTest, OneShotFiresOnceAfterTheIntervalAndCanBeStartedAgain) {
    CallRecorder recorder;
    support::Timer timer(200, recorder.callback());
    const auto started = Clock::now();
    timer.start();
    ASSERT_TRUE(recorder.wait_for_calls(1));
    EXPECT_GE(ms_between(started, recorder.snapshot()[0].at), 200);
    EXPECT_NE(std::this_thread::get_id(), recorder.snapshot()[0].thread);

    // The callback's return and the loop's end are not observable from here, so the owner stops
    // the fired timer (which waits for its loop to end) before starting it again.
    timer.stop();
    const auto restarted = Clock::now();
    timer.start();
    ASSERT_TRUE(recorder.wait_for_calls(2));
    EXPECT_GE(ms_between(restarted, recorder.snapshot()[1].at), 200);
    timer.stop();
    EXPECT_EQ(2u, recorder.count());
}

TEST(TimerTest, StopEndsTheWaitAtOnce) {
    CallRecorder recorder;
    support::Timer timer(8000, recorder.callback());
    timer.start();
    const auto stopping = Clock::now();
    timer.stop();
    EXPECT_LT(ms_between(stopping, Clock::now()), 2000);
    EXPECT_EQ(0u, recorder.count());
}

TEST(TimerTest, RepeatingWithFireAtStartCallsAtOnceThenAfterEachInterval) {
    CallRecorder recorder;
    constexpr auto callback_time = 30ms;
    support::Timer timer(
        50,
        [&] {
            recorder.record();
            std::this_thread::sleep_for(callback_time);  // simulated work of the callback
        },
        true, true);
    const auto started = Clock::now();
    timer.start();
    ASSERT_TRUE(recorder.wait_for_calls(4));
    timer.stop();
    const auto calls = recorder.snapshot();
    EXPECT_LT(ms_between(started, calls[0].at), 1000);  // at once, well before an interval of work
    for (std::size_t i = 1; i < calls.size(); ++i) {
        // each wait is a full interval counted from the end of the previous callback
        EXPECT_GE(ms_between(calls[i - 1].at, calls[i].at), 80);
        EXPECT_EQ(calls[0].thread, calls[i].thread);
    }
}

TEST(TimerTest, OneShotWithFireAtStartCallsTwice) {
    CallRecorder recorder;
    support::Timer timer(100, recorder.callback(), false, true);
    timer.start();
    ASSERT_TRUE(recorder.wait_for_calls(2));
    const auto calls = recorder.snapshot();
    EXPECT_GE(ms_between(calls[0].at, calls[1].at), 100);
    timer.stop();  // the loop has ended by itself; stop joins and changes nothing
    timer.start();
    ASSERT_TRUE(recorder.wait_for_calls(4));
    timer.stop();
}

TEST(TimerTest, StopDuringTheCallbackWaitsForItAndNothingFollows) {
    std::promise<void> entered;
    std::promise<void> release;
    auto release_future = release.get_future().share();
    std::atomic<int> calls{0};
    std::atomic<bool> callback_over{false};
    support::Timer timer(
        10,
        [&] {
            if (++calls == 1) {
                entered.set_value();
                release_future.wait();
                callback_over = true;
            }
        },
        true, false);
    timer.start();
    entered.get_future().wait();
    std::atomic<bool> saw_callback_over{false};
    auto stopper = std::async(std::launch::async, [&] {
        timer.stop();
        saw_callback_over = callback_over.load();
    });
    EXPECT_EQ(std::future_status::timeout, stopper.wait_for(100ms));
    release.set_value();
    stopper.get();
    EXPECT_TRUE(saw_callback_over);
    EXPECT_EQ(1, calls);
}

TEST(TimerTest, SecondStartWhileRunningStartsNoSecondThread) {
    CallRecorder recorder;
    std::atomic<int> inside{0};
    std::atomic<bool> overlapped{false};
    support::Timer timer(
        5,
        [&] {
            if (++inside > 1) {
                overlapped = true;
            }
            recorder.record();
            --inside;
        },
        true, true);
    timer.start();
    timer.start();
    timer.start();
    ASSERT_TRUE(recorder.wait_for_calls(10));
    timer.stop();
    std::set<std::thread::id> threads;
    for (const auto& call : recorder.snapshot()) {
        threads.insert(call.thread);
    }
    EXPECT_EQ(1u, threads.size());
    EXPECT_FALSE(overlapped);
}

TEST(TimerTest, StartStopStartRunsTheTimerAnew) {
    CallRecorder recorder;
    support::Timer timer(10000, recorder.callback(), true, true);
    timer.start();
    ASSERT_TRUE(recorder.wait_for_calls(1));
    timer.stop();
    timer.start();
    ASSERT_TRUE(recorder.wait_for_calls(2));  // the call at start comes again
    timer.stop();
    EXPECT_EQ(2u, recorder.count());
}

// A stop on an idle timer must not leave a request behind that swallows the next start.
TEST(TimerTest, StopOnAnIdleTimerLeavesNoPendingRequest) {
    struct Case {
        const char* name;
        int stops_before_start;
        bool fire_first;  // let a one-shot run to its end before the idle stops
    };
    const Case cases[] = {
        {"never started", 1, false},
        {"stopped twice", 2, false},
        {"after a one-shot fired", 1, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CallRecorder recorder;
        support::Timer timer(50, recorder.callback());
        std::size_t expected = 0;
        if (c.fire_first) {
            timer.start();
            ASSERT_TRUE(recorder.wait_for_calls(++expected));
        }
        const auto stopping = Clock::now();
        for (int i = 0; i < c.stops_before_start; ++i) {
            timer.stop();
        }
        EXPECT_LT(ms_between(stopping, Clock::now()), 1000);
        timer.start();
        ASSERT_TRUE(recorder.wait_for_calls(++expected));
        timer.stop();
    }
}

TEST(TimerTest, DestroyingARunningTimerStopsAndWaits) {
    auto calls = std::make_shared<std::atomic<int>>(0);
    auto inside = std::make_shared<std::atomic<bool>>(false);
    CallRecorder recorder;
    auto timer = std::make_unique<support::Timer>(
        1,
        [&recorder, calls, inside] {
            *inside = true;
            ++*calls;
            recorder.record();
            *inside = false;
        },
        true, false);
    timer->start();
    ASSERT_TRUE(recorder.wait_for_calls(3));
    timer.reset();
    EXPECT_FALSE(*inside);
    const int after_destruction = *calls;
    EXPECT_EQ(after_destruction, calls->load());
    EXPECT_EQ(static_cast<std::size_t>(after_destruction), recorder.count());
}

TEST(TimerTest, ZeroIntervalRepeatsWithoutWaiting) {
    CallRecorder recorder;
    support::Timer timer(0, recorder.callback(), true, false);
    timer.start();
    ASSERT_TRUE(recorder.wait_for_calls(1000));
    timer.stop();
    const auto count = recorder.count();
    EXPECT_GE(count, 1000u);
    std::this_thread::yield();
    EXPECT_EQ(count, recorder.count());  // nothing after stop returned
}

TEST(TimerTest, StopFromInsideTheCallbackEndsTheTimer) {
    CallRecorder recorder;
    std::unique_ptr<support::Timer> timer;
    std::promise<void> stopped;
    timer = std::make_unique<support::Timer>(
        1,
        [&] {
            recorder.record();
            if (recorder.count() == 3) {
                timer->stop();  // cannot join itself: the loop ends after this call returns
                stopped.set_value();
            }
        },
        true, false);
    timer->start();
    stopped.get_future().wait();
    timer->stop();  // now from outside: waits for the loop to end
    EXPECT_EQ(3u, recorder.count());
    timer->start();  // and it can run again
    ASSERT_TRUE(recorder.wait_for_calls(4));
    timer.reset();
}

TEST(TimerTest, TimerDestroyedFromItsOwnCallbackDoesNotHang) {
    auto done = std::make_shared<std::promise<void>>();
    auto holder = std::make_shared<std::unique_ptr<support::Timer>>();
    std::promise<void> armed;
    auto armed_future = armed.get_future().share();
    *holder = std::make_unique<support::Timer>(1, [holder, done, armed_future] {
        armed_future.wait();
        holder->reset();
        done->set_value();
    });
    (*holder)->start();
    armed.set_value();
    done->get_future().wait();
}

TEST(TimerTest, ThrowingCallbackDoesNotEndARepeatingTimer) {
    CallRecorder recorder;
    support::Timer timer(
        1,
        [&] {
            recorder.record();
            throw std::runtime_error("callback failed");
        },
        true, false);
    timer.start();
    ASSERT_TRUE(recorder.wait_for_calls(3));
    timer.stop();
}

}  // namespace
