#pragma once

#include <sched.h>

#include <chrono>

namespace support {

// Lets a thread that waits for work poll for a short while before it goes to sleep, but only
// while work keeps coming soon after it runs out. Waking a sleeping thread costs tens of
// microseconds on a virtual machine (its idle virtual CPU has to be woken first), far more than
// the hand-off itself, so a thread that gets its next piece of work within that time does better
// polling. Between polls the thread gives its CPU away, so it does not hold up other work. When
// work came late the last time, the next wait sleeps at once: a quiet thread spends no CPU.
//
// Owned by the one waiting thread; not safe for use by several threads.
class HandOffSpin {
public:
    using Clock = std::chrono::steady_clock;

    // `budget` is the longest a wait polls; work that came within `recent` of the start of the
    // previous wait counts as coming soon.
    constexpr HandOffSpin(std::chrono::microseconds budget, std::chrono::microseconds recent)
        : _budget(budget), _recent(recent) {}

    // Call when the thread looks for work: polls `ready` while the hand-offs come soon, up to
    // the budget. Returns whether it is ready; then, or otherwise once the caller's sleep has
    // ended, `woke` must follow. Work that is there already tells nothing about how soon the next
    // comes: a burst of work does not make the wait after it poll.
    template <typename Ready>
    bool poll(Ready&& ready) {
        _wait_started = Clock::now();
        _waited = !ready();
        if (!_waited) {
            return true;
        }
        if (!_spinning) {
            return false;
        }
        const Clock::time_point give_up = _wait_started + _budget;
        for (;;) {
            sched_yield();
            if (ready()) {
                return true;
            }
            if (Clock::now() >= give_up) {
                return false;
            }
        }
    }

    // Call once the wait has ended, with or without sleeping: decides whether the next wait polls.
    void woke() {
        if (_waited) {
            _spinning = Clock::now() - _wait_started <= _recent;
        }
    }

private:
    const std::chrono::microseconds _budget;
    const std::chrono::microseconds _recent;
    Clock::time_point _wait_started;
    bool _waited = false;
    bool _spinning = false;
};

}  // namespace support
