#pragma once

#include "support/execution/Scheduler.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>

namespace corvane::test {

// A scheduler on a clock of the test's own: no timer thread polls it, and nothing runs until the
// test moves the clock with `advance`, which polls once on the calling thread. Its clock starts at
// the system clock's present, so tasks added for a wall-clock time still fall in place.
class ManualScheduler : public support::Scheduler {
public:
    ManualScheduler();

    void start() override;
    void stop() override;
    bool is_running() override;

    // Moves the clock on and, while started, runs what has come due.
    void advance(std::chrono::milliseconds by);
    std::int64_t now_ms() const;

    // A factory for the scheduler provider that hands out manual schedulers and reports each one,
    // so a test can reach the scheduler inside the object it builds.
    using Created = std::function<void(ManualScheduler&)>;
    static std::function<std::unique_ptr<support::Scheduler>(unsigned int)> factory(Created created);

private:
    std::atomic<std::int64_t> clock_ms;
    std::atomic<bool> running{false};
};

}  // namespace corvane::test
