#include <benchmark/benchmark.h>

#include <atomic>
#include <future>
#include <memory>
#include <vector>

#include "support/threads/ThreadPool.h"

namespace {

constexpr int batch_size = 1000;

// Shaped like the default pool: four named workers, queued tasks dropped at destruction.
std::unique_ptr<support::ThreadPool> pool;
std::atomic<long long> tasks_run{0};

void make_pool(const benchmark::State&) {
    pool = std::make_unique<support::ThreadPool>(4, false, "bench-tp");
}

void drop_pool(const benchmark::State&) { pool.reset(); }

// Each iteration queues a batch of small tasks and waits for every one of them, so the
// figure covers queueing, waking a worker, running the task and delivering its future.
void BM_ThreadPoolTaskThroughput(benchmark::State& state) {
    std::vector<std::future<void>> futures;
    futures.reserve(batch_size);
    for (auto _ : state) {
        futures.clear();
        for (int i = 0; i < batch_size; ++i) {
            futures.push_back(pool->add_task([] { tasks_run.fetch_add(1, std::memory_order_relaxed); }));
        }
        for (auto& future : futures) {
            future.wait();
        }
    }
    state.SetItemsProcessed(state.iterations() * batch_size);
}
BENCHMARK(BM_ThreadPoolTaskThroughput)->Setup(make_pool)->Teardown(drop_pool)->UseRealTime();
BENCHMARK(BM_ThreadPoolTaskThroughput)->Setup(make_pool)->Teardown(drop_pool)->Threads(4)->UseRealTime();

}  // namespace
