#pragma once

#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

namespace corvane::test {

// A thread that sleeps to absolute deadlines one period apart and notes when it wakes
// (CLOCK_MONOTONIC microseconds): the same-run reference for the stream's gaps. A stall of the
// machine delays it as much as the program's threads; a stall of the program does not.
class ReferenceLoop {
public:
    explicit ReferenceLoop(double hertz);
    ~ReferenceLoop();
    ReferenceLoop(const ReferenceLoop&) = delete;
    ReferenceLoop& operator=(const ReferenceLoop&) = delete;

    // Stops the thread; the wake-ups are complete then.
    void Stop();
    const std::vector<std::int64_t>& WakeTimes() const { return wakes_; }
    double PeriodMs() const { return periodNs_ / 1e6; }

private:
    void Run();

    const std::int64_t periodNs_;
    std::atomic<bool> stop_{false};
    std::vector<std::int64_t> wakes_;
    std::thread mThread;
};

}  // namespace corvane::test
