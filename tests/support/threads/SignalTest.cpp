#include "support/threads/Signal.h"
#include "support/threads/SynchronousDispatcher.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

using Signal = support::TickSignal;
using SignalImpl = Signal::Impl;

// One-shot event that threads can wait for.
class Gate {
public:
    void open() { promise.set_value(); }
    void wait() const { future.wait(); }
    bool is_open() const { return future.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }

private:
    std::promise<void> promise;
    std::shared_future<void> future = promise.get_future().share();
};

bool finishes_soon(std::future<void>& done) {
    return done.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
}

// Only a negative observation is possible for "still blocked"; a short look is enough to catch
// an implementation that does not wait at all.
bool still_blocked(std::future<void>& done) {
    return done.wait_for(std::chrono::milliseconds(100)) == std::future_status::timeout;
}

// --- SynchronousDispatcher ------------------------------------------------------------------

TEST(SynchronousDispatcherTest, PostRunsAtOnceOnTheCallingThread) {
    support::SynchronousDispatcher dispatcher;
    std::thread::id ran_on;
    support::Operation operation = dispatcher.post([&] { ran_on = std::this_thread::get_id(); });
    EXPECT_EQ(std::this_thread::get_id(), ran_on);
    EXPECT_FALSE(operation);
}

TEST(SynchronousDispatcherTest, NothingRunsAfterShutdown) {
    support::SynchronousDispatcher dispatcher;
    dispatcher.shutdown();
    bool ran = false;
    dispatcher.post([&] { ran = true; });
    EXPECT_FALSE(ran);
    dispatcher.shutdown();  // final and repeatable
}

TEST(SynchronousDispatcherTest, ShutdownFromInsideARunReturnsAtOnce) {
    support::SynchronousDispatcher dispatcher;
    bool finished = false;
    dispatcher.post([&] {
        dispatcher.shutdown();
        finished = true;
    });
    EXPECT_TRUE(finished);
    bool ran_again = false;
    dispatcher.post([&] { ran_again = true; });
    EXPECT_FALSE(ran_again);
}

TEST(SynchronousDispatcherTest, ShutdownWaitsForARunOnAnotherThread) {
    support::SynchronousDispatcher dispatcher;
    Gate entered;
    Gate release;
    std::atomic<bool> run_over{false};
    auto runner = std::async(std::launch::async, [&] {
        dispatcher.post([&] {
            entered.open();
            release.wait();
            run_over = true;
        });
    });
    entered.wait();
    std::atomic<bool> saw_run_over{false};
    auto stopper = std::async(std::launch::async, [&] {
        dispatcher.shutdown();
        saw_run_over = run_over.load();
    });
    EXPECT_TRUE(still_blocked(stopper));
    release.open();
    ASSERT_TRUE(finishes_soon(stopper));
    EXPECT_TRUE(saw_run_over);
    runner.get();
}

TEST(SynchronousDispatcherTest, ThrowingFunctionIsAccountedForBeforeTheExceptionLeaves) {
    support::SynchronousDispatcher dispatcher;
    EXPECT_THROW(dispatcher.post([] { throw std::runtime_error("callback failed"); }), std::runtime_error);

    // A run on another thread, now blocked. If the throw above had left this thread recorded as
    // active, this shutdown would return at once instead of waiting for that run.
    Gate entered;
    Gate release;
    std::atomic<bool> run_over{false};
    auto runner = std::async(std::launch::async, [&] {
        dispatcher.post([&] {
            entered.open();
            release.wait();
            run_over = true;
        });
    });
    entered.wait();
    auto stopper = std::async(std::launch::async, [&] { dispatcher.shutdown(); });
    EXPECT_TRUE(still_blocked(stopper));
    release.open();
    ASSERT_TRUE(finishes_soon(stopper));
    EXPECT_TRUE(run_over);
    runner.get();
}

TEST(SynchronousDispatcherTest, ThrowingFunctionDoesNotHoldShutdownBack) {
    support::SynchronousDispatcher dispatcher;
    auto thrower = std::async(std::launch::async, [&] {
        EXPECT_THROW(dispatcher.post([] { throw std::runtime_error("callback failed"); }), std::runtime_error);
    });
    thrower.get();
    dispatcher.shutdown();  // would wait for good if the in-flight count had stayed raised
}

TEST(SynchronousDispatcherTest, NestedRunsAreCountedPerThread) {
    support::SynchronousDispatcher dispatcher;
    bool inner_ran = false;
    bool outer_finished = false;
    dispatcher.post([&] {
        dispatcher.post([&] { inner_ran = true; });
        // The inner run is over, the outer one goes on: shutting down from here must not wait
        // for this thread itself.
        dispatcher.shutdown();
        outer_finished = true;
    });
    EXPECT_TRUE(inner_ran);
    EXPECT_TRUE(outer_finished);
}

// --- Signal ---------------------------------------------------------------------------------

TEST(SignalTest, EmissionRunsEveryCallbackOnceOnTheEmittingThread) {
    Signal signal;
    std::vector<std::thread::id> runs_a;
    std::vector<std::thread::id> runs_b;
    auto a = signal.connect([&] { runs_a.push_back(std::this_thread::get_id()); });
    auto b = signal.connect([&] { runs_b.push_back(std::this_thread::get_id()); });

    support::Operation operation = signal();

    EXPECT_EQ(std::vector<std::thread::id>{std::this_thread::get_id()}, runs_a);
    EXPECT_EQ(std::vector<std::thread::id>{std::this_thread::get_id()}, runs_b);
    EXPECT_TRUE(operation);
    operation.wait();
    EXPECT_TRUE(operation.is_cancelable());
    EXPECT_NO_THROW(operation.cancel());
}

TEST(SignalTest, EmissionRunsOnEveryEmittingThread) {
    Signal signal;
    std::atomic<int> runs{0};
    auto subscription = signal.connect([&] { ++runs; });
    std::vector<std::thread> emitters;
    for (int t = 0; t < 4; ++t) {
        emitters.emplace_back([&] {
            for (int i = 0; i < 250; ++i) {
                signal();
            }
        });
    }
    for (auto& emitter : emitters) {
        emitter.join();
    }
    EXPECT_EQ(1000, runs);
}

TEST(SignalTest, CallbackConnectedDuringAnEmissionRunsFromTheNextOne) {
    Signal signal;
    int late_runs = 0;
    support::Subscription late;
    auto first = signal.connect([&] {
        if (!late) {
            late = signal.connect([&] { ++late_runs; });
        }
    });
    signal();
    EXPECT_EQ(0, late_runs);
    signal();
    EXPECT_EQ(1, late_runs);
}

TEST(SignalTest, CallbackThatUnsubscribesItselfFinishesAndIsNotCalledAgain) {
    Signal signal;
    int runs = 0;
    bool finished_run = false;
    support::Subscription self;
    self = signal.connect([&] {
        ++runs;
        self.unsubscribe();  // must return at once
        finished_run = true;
    });
    signal();
    EXPECT_TRUE(finished_run);
    signal();
    EXPECT_EQ(1, runs);
}

TEST(SignalTest, CallbackThatDropsItsOwnLastHandleReturnsAtOnce) {
    Signal signal;
    int runs = 0;
    auto self = std::make_shared<support::Subscription>();
    *self = signal.connect([&runs, self] {
        ++runs;
        *self = support::Subscription();  // destroys the connection from inside its callback
    });
    signal();
    signal();
    EXPECT_EQ(1, runs);
    *self = support::Subscription();
}

TEST(SignalTest, UnsubscribeFromAnotherThreadWaitsForTheRunningCallback) {
    Signal signal;
    Gate entered;
    Gate release;
    std::atomic<bool> run_over{false};
    auto subscription = signal.connect([&] {
        if (entered.is_open()) {
            return;
        }
        entered.open();
        release.wait();
        run_over = true;
    });
    auto emitter = std::async(std::launch::async, [&] { signal(); });
    entered.wait();

    std::atomic<bool> saw_run_over{false};
    auto unsubscriber = std::async(std::launch::async, [&] {
        subscription.unsubscribe();
        saw_run_over = run_over.load();
    });
    EXPECT_TRUE(still_blocked(unsubscriber));
    release.open();
    ASSERT_TRUE(finishes_soon(unsubscriber));
    EXPECT_TRUE(saw_run_over);
    emitter.get();
}

TEST(SignalTest, CallbackUnsubscribedByAnEarlierCallbackDoesNotRun) {
    // Iteration order is unspecified, so each callback removes the other: whichever runs first
    // must prevent the other from running in the same emission.
    Signal signal;
    int runs = 0;
    support::Subscription a;
    support::Subscription b;
    a = signal.connect([&] {
        ++runs;
        b.unsubscribe();
    });
    b = signal.connect([&] {
        ++runs;
        a.unsubscribe();
    });
    signal();
    EXPECT_EQ(1, runs);
    signal();  // only the survivor is left
    EXPECT_EQ(2, runs);
}

TEST(SignalTest, ConnectionLivesAsLongAsItsLastHandle) {
    Signal signal;
    int runs = 0;
    auto first = signal.connect([&] { ++runs; });
    auto copy = first;
    first = support::Subscription();
    signal();
    EXPECT_EQ(1, runs);
    copy = support::Subscription();
    signal();
    EXPECT_EQ(1, runs);

    {
        auto scoped = signal.connect([&] { ++runs; });
        signal();
    }
    signal();
    EXPECT_EQ(2, runs);
}

TEST(SignalTest, SubscribeReconnectsAndIsIdempotent) {
    Signal signal;
    int runs = 0;
    auto subscription = signal.connect([&] { ++runs; });
    subscription.subscribe();  // already connected: still one run per emission
    signal();
    EXPECT_EQ(1, runs);

    subscription.unsubscribe();
    signal();
    EXPECT_EQ(1, runs);

    subscription.subscribe();
    signal();
    EXPECT_EQ(2, runs);
    subscription.unsubscribe();
    subscription.unsubscribe();
    signal();
    EXPECT_EQ(2, runs);
}

TEST(SignalTest, HandlesOutliveTheSignalHarmlessly) {
    int runs = 0;
    support::Subscription subscription;
    {
        Signal signal;
        subscription = signal.connect([&] { ++runs; });
        signal();
    }
    subscription.subscribe();
    subscription.unsubscribe();
    EXPECT_TRUE(subscription);
    EXPECT_EQ(1, runs);
}

TEST(SignalTest, EmptyFunctionConnectsNothing) {
    Signal signal;
    auto subscription = signal.connect(std::function<void()>());
    EXPECT_TRUE(subscription);  // it holds a connection, with no key
    subscription.subscribe();
    signal();
    subscription.unsubscribe();

    support::Subscription empty;
    EXPECT_FALSE(empty);
    empty.subscribe();
    empty.unsubscribe();
}

TEST(SignalTest, DestroyingTheSignalWaitsForARunOnAnotherThread) {
    auto signal = std::make_unique<Signal>();
    Gate entered;
    Gate release;
    std::atomic<bool> run_over{false};
    auto subscription = signal->connect([&] {
        entered.open();
        release.wait();
        run_over = true;
    });
    auto emitter = std::async(std::launch::async, [&] { (*signal)(); });
    entered.wait();

    std::atomic<bool> saw_run_over{false};
    auto destroyer = std::async(std::launch::async, [&] {
        signal.reset();
        saw_run_over = run_over.load();
    });
    EXPECT_TRUE(still_blocked(destroyer));
    release.open();
    ASSERT_TRUE(finishes_soon(destroyer));
    EXPECT_TRUE(saw_run_over);
    emitter.get();
    subscription.unsubscribe();  // the signal is gone: nothing happens
}

TEST(SignalTest, NothingRunsAfterShutdownEvenForLaterConnections) {
    auto impl = std::make_shared<SignalImpl>();
    int runs = 0;
    auto key = impl->connect([&] { ++runs; });
    ASSERT_TRUE(key);
    impl->shutdown();
    (*impl)();
    impl->connect(std::function<void()>([&] { ++runs; }));
    support::Operation operation = impl->dispatch_message();
    operation.wait();
    EXPECT_EQ(0, runs);
    EXPECT_EQ(2u, impl->get_callbacks().size());
    impl->disconnect(key);
    EXPECT_EQ(1u, impl->get_callbacks().size());
}

TEST(SignalTest, ThrowingCallbackReachesTheEmitterAndStopsTheEmission) {
    Signal signal;
    int other_runs = 0;
    auto thrower = signal.connect([] { throw std::runtime_error("tick failed"); });
    auto other = signal.connect([&] { ++other_runs; });
    EXPECT_THROW(signal(), std::runtime_error);
    EXPECT_LE(other_runs, 1);  // the callbacks after the thrower did not run

    // The thrower's run is accounted for: disconnecting it from another thread returns.
    auto disconnect = std::async(std::launch::async, [&] { thrower.unsubscribe(); });
    EXPECT_TRUE(finishes_soon(disconnect));
    other_runs = 0;
    signal();
    EXPECT_EQ(1, other_runs);
}

TEST(SignalTest, NoCallbackStartsAfterUnsubscribeReturned) {
    for (int round = 0; round < 20; ++round) {
        Signal signal;
        std::atomic<bool> disconnected{false};
        std::atomic<int> late_runs{0};
        std::atomic<int> runs{0};
        auto subscription = signal.connect([&] {
            if (disconnected) {
                ++late_runs;
            }
            ++runs;
        });
        std::atomic<bool> stop{false};
        std::vector<std::thread> emitters;
        for (int t = 0; t < 2; ++t) {
            emitters.emplace_back([&] {
                while (!stop) {
                    signal();
                }
            });
        }
        while (runs < 10) {
            std::this_thread::yield();
        }
        subscription.unsubscribe();
        disconnected = true;
        const int runs_at_disconnect = runs;
        // Let the emitters go on for a while; none may reach the callback any more.
        for (int spins = 0; spins < 200; ++spins) {
            std::this_thread::yield();
        }
        stop = true;
        for (auto& emitter : emitters) {
            emitter.join();
        }
        ASSERT_EQ(0, late_runs) << "round " << round;
        ASSERT_EQ(runs_at_disconnect, runs.load()) << "round " << round;
    }
}

TEST(SignalTest, NestedEmissionThenSelfUnsubscribeReturnsAtOnce) {
    Signal signal;
    int depth = 0;
    int runs = 0;
    support::Subscription self;
    self = signal.connect([&] {
        ++runs;
        if (depth == 0) {
            ++depth;
            signal();  // runs this callback again, nested, on this thread
            --depth;
            self.unsubscribe();  // the outer run is still active on this thread
        }
    });
    signal();
    EXPECT_EQ(2, runs);
    signal();
    EXPECT_EQ(2, runs);
}

}  // namespace
