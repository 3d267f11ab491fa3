#pragma once

#include "Source/Light/Sync/PacedLoop.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace Qir::test {

// A clock for a synchroniser's loop that only the test moves. The loop's sleeps block until the
// test lets them return (each then moves the time by its length), so a test knows exactly how
// many passes ran and at what time; once released, sleeps move the time and return at once.
class SteppedLoopClock {
public:
    using Duration = PacedLoop::Duration;

    SteppedLoopClock() = default;
    SteppedLoopClock(const SteppedLoopClock&) = delete;
    SteppedLoopClock& operator=(const SteppedLoopClock&) = delete;
    // A loop still running (a test that failed half-way) is let go, so that it can be stopped.
    ~SteppedLoopClock() { Release(); }

    PacedLoop::Clock Clock() const {
        auto state = mState;
        return {[state] {
                    std::lock_guard<std::mutex> lock(state->mutex);
                    ++state->nowCalls;
                    state->changed.notify_all();
                    return state->now;
                },
                [state](Duration length) { state->Sleep(length); }};
    }

    PacedLoop::TimePoint Now() const {
        std::lock_guard<std::mutex> lock(mState->mutex);
        return mState->now;
    }

    void Advance(Duration length) {
        std::lock_guard<std::mutex> lock(mState->mutex);
        mState->now += length;
    }

    // Lets the next `count` sleeps return.
    void AllowSleeps(std::uint64_t count) {
        std::lock_guard<std::mutex> lock(mState->mutex);
        mState->allowed += count;
        mState->changed.notify_all();
    }

    // From now on every sleep moves the time and returns after `pause` of real time (a loop
    // thread that runs free on a pause of zero would take a whole CPU).
    void Release(Duration pause = Duration::zero()) {
        std::lock_guard<std::mutex> lock(mState->mutex);
        mState->released = true;
        mState->releasedPause = pause;
        mState->changed.notify_all();
    }

    // From now on every sleep blocks again until the test allows it or releases the clock.
    void Hold() {
        std::lock_guard<std::mutex> lock(mState->mutex);
        mState->released = false;
        mState->allowed = 0;
    }

    // Waits until the loop has begun `count` sleeps since the clock was made.
    bool WaitForSleeps(std::uint64_t count, std::chrono::seconds timeout = std::chrono::seconds(20)) {
        std::unique_lock<std::mutex> lock(mState->mutex);
        return mState->changed.wait_for(lock, timeout, [&] { return mState->sleeps.size() >= count; });
    }

    // Waits until the loop has read the time `count` times since the clock was made.
    bool WaitForNowCalls(std::uint64_t count, std::chrono::seconds timeout = std::chrono::seconds(20)) {
        std::unique_lock<std::mutex> lock(mState->mutex);
        return mState->changed.wait_for(lock, timeout, [&] { return mState->nowCalls >= count; });
    }

    std::uint64_t NowCalls() const {
        std::lock_guard<std::mutex> lock(mState->mutex);
        return mState->nowCalls;
    }

    std::vector<Duration> Sleeps() const {
        std::lock_guard<std::mutex> lock(mState->mutex);
        return mState->sleeps;
    }

private:
    struct State {
        void Sleep(Duration length) {
            std::unique_lock<std::mutex> lock(mutex);
            sleeps.push_back(length);
            changed.notify_all();
            changed.wait(lock, [&] { return released || allowed > 0; });
            if (!released) {
                --allowed;
            }
            now += length;
            if (released && releasedPause > Duration::zero()) {
                const Duration pause = releasedPause;
                lock.unlock();
                std::this_thread::sleep_for(pause);
            }
        }

        mutable std::mutex mutex;
        std::condition_variable changed;
        PacedLoop::TimePoint now{std::chrono::hours(1)};
        std::uint64_t allowed = 0;
        bool released = false;
        Duration releasedPause = Duration::zero();
        std::uint64_t nowCalls = 0;
        std::vector<Duration> sleeps;
    };
    std::shared_ptr<State> mState = std::make_shared<State>();
};

}  // namespace Qir::test
