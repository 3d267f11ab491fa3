#include "Source/Graphics/AnalysisWorkers.h"

#include "Source/Platform/Installation.h"

#include <algorithm>
#include <utility>

namespace Graphics {
namespace {
thread_local bool insideWorker = false;
}

AnalysisWorkers& AnalysisWorkers::Shared()
{
    static AnalysisWorkers workers(std::clamp(std::thread::hardware_concurrency(), 2u, 5u) - 1);
    return workers;
}

AnalysisWorkers::AnalysisWorkers(unsigned workerCount)
{
    threads_.reserve(workerCount);
    for (unsigned i = 0; i < workerCount; ++i) {
        threads_.emplace_back([this] { WorkerLoop(); });
    }
}

AnalysisWorkers::~AnalysisWorkers()
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    for (auto& thread : threads_) {
        thread.join();
    }
}

void AnalysisWorkers::RunItems(std::size_t count, void* context, Trampoline trampoline)
{
    if (count == 0) {
        return;
    }
    if (insideWorker || count == 1 || threads_.empty()) {
        for (std::size_t i = 0; i < count; ++i) {
            trampoline(context, i);
        }
        return;
    }
    std::lock_guard<std::mutex> runLock(runMutex_);
    {
        std::lock_guard<std::mutex> lock(mutex_);
        context_ = context;
        trampoline_ = trampoline;
        count_ = count;
        next_.store(0, std::memory_order_relaxed);
        done_ = 0;
        error_ = nullptr;
        ++generation_;
    }
    wake_.notify_all();
    insideWorker = true;
    TakeItems(context, trampoline, count);
    insideWorker = false;
    std::unique_lock<std::mutex> lock(mutex_);
    finished_.wait(lock, [this] { return done_ == count_ && active_ == 0; });
    context_ = nullptr;
    count_ = 0;
    if (error_) {
        std::rethrow_exception(std::exchange(error_, nullptr));
    }
}

void AnalysisWorkers::TakeItems(void* context, Trampoline trampoline, std::size_t count)
{
    std::size_t finished = 0;
    std::exception_ptr error;
    for (;;) {
        const std::size_t index = next_.fetch_add(1, std::memory_order_relaxed);
        if (index >= count) {
            break;
        }
        try {
            trampoline(context, index);
        } catch (...) {
            if (!error) {
                error = std::current_exception();
            }
        }
        ++finished;
    }
    std::lock_guard<std::mutex> lock(mutex_);
    if (error && !error_) {
        error_ = error;
    }
    done_ += finished;
    if (done_ == count_) {
        finished_.notify_one();
    }
}

void AnalysisWorkers::WorkerLoop()
{
    Util::SetThreadName(nullptr, "AnalysisWorker");
    insideWorker = true;
    std::uint64_t seen = 0;
    for (;;) {
        void* context = nullptr;
        Trampoline trampoline = nullptr;
        std::size_t count = 0;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            wake_.wait(lock, [&] { return stopping_ || generation_ != seen; });
            if (stopping_) {
                return;
            }
            seen = generation_;
            if (count_ == 0 || done_ == count_) {
                continue;  // that loop has ended already
            }
            context = context_;
            trampoline = trampoline_;
            count = count_;
            ++active_;
        }
        TakeItems(context, trampoline, count);
        std::lock_guard<std::mutex> lock(mutex_);
        --active_;
        if (done_ == count_ && active_ == 0) {
            finished_.notify_one();
        }
    }
}

}  // namespace Graphics
