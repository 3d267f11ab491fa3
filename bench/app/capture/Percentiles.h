#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

namespace capturebench {

// Per-iteration times of one benchmark run, reported as p50 / p95 / p99 counters in microseconds.
class Percentiles {
public:
    explicit Percentiles(std::size_t expected) { samples_.reserve(expected); }

    template <typename F>
    void Time(F&& work)
    {
        const auto start = std::chrono::steady_clock::now();
        work();
        const auto end = std::chrono::steady_clock::now();
        if (samples_.size() < samples_.capacity()) {
            samples_.push_back(std::chrono::duration<double, std::micro>(end - start).count());
        }
    }

    void Report(benchmark::State& state)
    {
        if (samples_.empty()) {
            return;
        }
        std::sort(samples_.begin(), samples_.end());
        auto at = [&](double q) { return samples_[std::min(samples_.size() - 1, static_cast<std::size_t>(q * samples_.size()))]; };
        state.counters["p50_us"] = at(0.50);
        state.counters["p95_us"] = at(0.95);
        state.counters["p99_us"] = at(0.99);
        state.counters["max_us"] = samples_.back();
    }

private:
    std::vector<double> samples_;
};

}  // namespace capturebench
