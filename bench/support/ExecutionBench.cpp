#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

#include "support/execution/OperationalQueue.h"
#include "support/execution/QueueDispatcher.h"
#include "support/execution/QueueExecutor.h"
#include "support/execution/ThreadPoolExecutor.h"

namespace {

using Type = support::Executor::OperationType;
using Clock = std::chrono::steady_clock;

// Tickets created and scheduled from one producer, all run before the iteration ends.
void BM_OperationalQueueTickets(benchmark::State& state) {
    support::OperationalQueue queue;
    const int batch = static_cast<int>(state.range(0));
    std::atomic<int> ran{0};
    for (auto _ : state) {
        support::OperationalQueue::Ticket last;
        for (int i = 0; i < batch; ++i) {
            last = queue.create_ticket([&ran] { ran.fetch_add(1, std::memory_order_relaxed); });
            queue.schedule_ticket(last);
        }
        queue.wait_ticket(last);
    }
    state.SetItemsProcessed(state.iterations() * batch);
    state.counters["tickets/s"] = benchmark::Counter(static_cast<double>(state.iterations() * batch),
                                                     benchmark::Counter::kIsRate);
}
BENCHMARK(BM_OperationalQueueTickets)->Arg(10000)->UseRealTime()->Unit(benchmark::kMillisecond);

// The same through a queue executor, as every discovery job and dispatcher uses it.
void BM_QueueExecutorExecute(benchmark::State& state) {
    support::QueueExecutor executor(std::make_shared<support::OperationalQueue>());
    const int batch = static_cast<int>(state.range(0));
    for (auto _ : state) {
        for (int i = 0; i < batch; ++i) {
            executor.execute([] {}, Type::Cancelable);
        }
        executor.wait();
    }
    state.counters["tickets/s"] = benchmark::Counter(static_cast<double>(state.iterations() * batch),
                                                     benchmark::Counter::kIsRate);
}
BENCHMARK(BM_QueueExecutorExecute)->Arg(10000)->UseRealTime()->Unit(benchmark::kMillisecond);

// Functions handed to a thread-pool executor on the four "global-tp" workers, all run.
void BM_ThreadPoolExecutorExecuteToRun(benchmark::State& state) {
    support::ThreadPoolExecutor executor(support::ThreadPoolExecutor::CancelOnDestruction);
    const int batch = static_cast<int>(state.range(0));
    std::atomic<int> ran{0};
    for (auto _ : state) {
        for (int i = 0; i < batch; ++i) {
            executor.execute([&ran] { ran.fetch_add(1, std::memory_order_relaxed); }, Type::Cancelable);
        }
        executor.wait();
    }
    state.counters["runs/s"] = benchmark::Counter(static_cast<double>(state.iterations() * batch),
                                                  benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ThreadPoolExecutorExecuteToRun)->Arg(10000)->UseRealTime()->Unit(benchmark::kMillisecond);

// Latency from post to the start of the callback on an idle dispatcher-1, one post at a time.
void BM_DispatcherPostToRunLatencyIdle(benchmark::State& state) {
    support::QueueDispatcher dispatcher(true);
    std::vector<double> latencies_us;
    std::mutex mutex;
    std::condition_variable ran;
    bool has_run = false;
    for (auto _ : state) {
        const auto posted = Clock::now();
        Clock::time_point started;
        dispatcher.post([&] {
            started = Clock::now();
            std::lock_guard<std::mutex> lock(mutex);
            has_run = true;
            ran.notify_one();
        });
        std::unique_lock<std::mutex> lock(mutex);
        ran.wait(lock, [&] { return has_run; });
        has_run = false;
        latencies_us.push_back(std::chrono::duration<double, std::micro>(started - posted).count());
    }
    std::sort(latencies_us.begin(), latencies_us.end());
    if (!latencies_us.empty()) {
        state.counters["p50_us"] = latencies_us[latencies_us.size() / 2];
        state.counters["p99_us"] = latencies_us[latencies_us.size() * 99 / 100];
    }
}
BENCHMARK(BM_DispatcherPostToRunLatencyIdle)->Iterations(20000)->UseRealTime()->Unit(benchmark::kMicrosecond);

// Posts through one dispatcher, all run.
void BM_DispatcherPosts(benchmark::State& state) {
    support::QueueDispatcher dispatcher(true);
    const int batch = static_cast<int>(state.range(0));
    std::atomic<int> ran{0};
    for (auto _ : state) {
        for (int i = 0; i < batch; ++i) {
            dispatcher.post([&ran] { ran.fetch_add(1, std::memory_order_relaxed); });
        }
        // Callbacks of one dispatcher run in order: the last one's end covers the batch.
        dispatcher.post([] {}).wait();
    }
    state.counters["posts/s"] = benchmark::Counter(static_cast<double>(state.iterations() * batch),
                                                   benchmark::Counter::kIsRate);
}
BENCHMARK(BM_DispatcherPosts)->Arg(10000)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
