#pragma once

#include <sys/types.h>

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

namespace corvane::test {

// Reads one thread's scheduler counters (/proc/<pid>/task/<tid>/schedstat) every 2 ms, so that a
// stream gap can be split into the time the thread ran, the time it was ready but waited for a
// CPU, and the rest: asleep, or blocked on a lock or on IO.
class ThreadScheduleSampler {
public:
    struct Split {
        double runningMs = 0.0;
        double runQueueMs = 0.0;
        double offCpuMs = 0.0;  // neither running nor ready: sleeping or blocked
        std::uint64_t timesOnCpu = 0;
    };

    ThreadScheduleSampler(pid_t pid, pid_t tid);
    ~ThreadScheduleSampler();
    ThreadScheduleSampler(const ThreadScheduleSampler&) = delete;
    ThreadScheduleSampler& operator=(const ThreadScheduleSampler&) = delete;

    void Stop();
    // The split of [fromUs, toUs) (CLOCK_MONOTONIC), widened to the samples around it.
    Split Between(std::int64_t fromUs, std::int64_t toUs) const;

private:
    struct Sample {
        std::int64_t us;
        std::uint64_t runNs;
        std::uint64_t waitNs;
        std::uint64_t slices;
    };
    void Run();

    const std::string path_;
    std::atomic<bool> stop_{false};
    std::vector<Sample> samples_;
    std::thread mThread;
};

// The id of the process's thread with this name; 0 when there is none.
pid_t FindThread(pid_t pid, const std::string& name);

}  // namespace corvane::test
