#pragma once

#include "Source/ScreenCapture/ICaptureClock.h"

#include <chrono>
#include <mutex>
#include <thread>

namespace corvane::test {

// A clock that moves only when the test moves it. A wait on it checks its condition and the
// clock about every millisecond of real time, and records the deadline it waits for, so a test
// can see what a paced loop is waiting for before it moves the clock.
class FakeCaptureClock : public ScreenCapture::ICaptureClock {
public:
    TimePoint Now() override
    {
        std::lock_guard<std::mutex> lock(mMutex);
        return now_;
    }

    bool WaitUntil(std::condition_variable& signal, std::unique_lock<std::mutex>& lock, TimePoint deadline,
                   const std::function<bool()>& done) override
    {
        SetWaiting(deadline);
        while (!done()) {
            if (Now() >= deadline) {
                SetWaiting(TimePoint::min());
                return false;
            }
            signal.wait_for(lock, std::chrono::milliseconds(1));
        }
        SetWaiting(TimePoint::min());
        return true;
    }

    void Advance(std::chrono::milliseconds step)
    {
        std::lock_guard<std::mutex> lock(mMutex);
        now_ += step;
    }

    // The deadline of the wait in progress; TimePoint::min() when nobody waits.
    TimePoint Waiting()
    {
        std::lock_guard<std::mutex> lock(mMutex);
        return waitingUntil_;
    }

    // Real time until a wait for `deadline` is in progress; false when none began within 10 s.
    bool AwaitWaitFor(TimePoint deadline)
    {
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (Waiting() != deadline) {
            if (std::chrono::steady_clock::now() > giveUp) {
                return false;
            }
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        return true;
    }

private:
    void SetWaiting(TimePoint deadline)
    {
        std::lock_guard<std::mutex> lock(mMutex);
        waitingUntil_ = deadline;
    }

    std::mutex mMutex;
    TimePoint now_{std::chrono::hours(1)};
    TimePoint waitingUntil_ = TimePoint::min();
};

}  // namespace corvane::test
