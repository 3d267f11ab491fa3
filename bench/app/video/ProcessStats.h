#pragma once

#include <sys/types.h>

#include <cstdint>
#include <map>
#include <string>

namespace corvane::test {

// CPU time (user and system) of a process from /proc, in milliseconds; -1 when it is gone.
double ProcessCpuMs(pid_t pid);

// One thread's counters from /proc/<pid>/task/<tid>: its CPU time, and from schedstat the time
// it ran, the time it waited on a run queue and how many times it was put on a CPU.
struct ThreadCounters {
    std::string name;
    double cpuMs = 0.0;
    double runMs = 0.0;
    double runQueueMs = 0.0;
    std::uint64_t slices = 0;
};

std::map<pid_t, ThreadCounters> ReadThreads(pid_t pid);

// The machine's load averages over 1, 5 and 15 minutes as /proc/loadavg gives them ("0.52 0.58 0.59").
std::string LoadAverages();

}  // namespace corvane::test
