#include "ThreadScheduleSampler.h"

#include "ProcessStats.h"

#include <time.h>

#include <algorithm>
#include <cstdio>

namespace corvane::test {

namespace {

// An hour of samples every 2 ms, reserved so that sampling does not allocate.
constexpr std::size_t kReservedSamples = 1800000;
constexpr timespec kInterval{0, 2000000};

std::int64_t MonotonicUs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::int64_t>(now.tv_sec) * 1000000 + now.tv_nsec / 1000;
}

}  // namespace

pid_t FindThread(pid_t pid, const std::string& name) {
    for (const auto& [tid, counters] : ReadThreads(pid)) {
        if (counters.name == name) {
            return tid;
        }
    }
    return 0;
}

ThreadScheduleSampler::ThreadScheduleSampler(pid_t pid, pid_t tid)
    : path_("/proc/" + std::to_string(pid) + "/task/" + std::to_string(tid) + "/schedstat") {
    samples_.reserve(kReservedSamples);
    mThread = std::thread([this] { Run(); });
}

ThreadScheduleSampler::~ThreadScheduleSampler() {
    Stop();
}

void ThreadScheduleSampler::Stop() {
    stop_ = true;
    if (mThread.joinable()) {
        mThread.join();
    }
}

void ThreadScheduleSampler::Run() {
    while (!stop_ && samples_.size() < kReservedSamples) {
        if (FILE* file = std::fopen(path_.c_str(), "re")) {
            unsigned long long run = 0;
            unsigned long long wait = 0;
            unsigned long long slices = 0;
            if (std::fscanf(file, "%llu %llu %llu", &run, &wait, &slices) == 3) {
                samples_.push_back({MonotonicUs(), run, wait, slices});
            }
            std::fclose(file);
        }
        nanosleep(&kInterval, nullptr);
    }
}

ThreadScheduleSampler::Split ThreadScheduleSampler::Between(std::int64_t fromUs, std::int64_t toUs) const {
    Split split;
    const auto byTime = [](const Sample& sample, std::int64_t us) { return sample.us < us; };
    auto after = std::lower_bound(samples_.begin(), samples_.end(), toUs, byTime);
    auto before = std::lower_bound(samples_.begin(), samples_.end(), fromUs, byTime);
    if (after == samples_.end() || samples_.empty()) {
        return split;
    }
    if (before != samples_.begin() && before->us > fromUs) {
        --before;
    }
    const double spanMs = static_cast<double>(after->us - before->us) / 1000.0;
    split.runningMs = static_cast<double>(after->runNs - before->runNs) / 1e6;
    split.runQueueMs = static_cast<double>(after->waitNs - before->waitNs) / 1e6;
    split.offCpuMs = std::max(0.0, spanMs - split.runningMs - split.runQueueMs);
    split.timesOnCpu = after->slices - before->slices;
    return split;
}

}  // namespace corvane::test
