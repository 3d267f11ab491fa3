#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace Graphics {

// A fixed set of worker threads that run the items of one parallel loop at a time, with the
// calling thread taking part. Starting a loop allocates nothing, so a frame's analysis costs no
// thread start and no heap allocation. A loop started from inside a worker runs inline.
class AnalysisWorkers {
public:
    // The process-wide workers of the analysers (started on first use).
    static AnalysisWorkers& Shared();

    explicit AnalysisWorkers(unsigned workerCount);
    ~AnalysisWorkers();
    AnalysisWorkers(const AnalysisWorkers&) = delete;
    AnalysisWorkers& operator=(const AnalysisWorkers&) = delete;

    // Calls job(i) for every i in 0 ... count - 1 and returns when all have finished. The first
    // exception thrown by an item is rethrown here, after every item has ended.
    template <typename Job>
    void Run(std::size_t count, Job& job) {
        RunItems(count, &job, [](void* context, std::size_t index) { (*static_cast<Job*>(context))(index); });
    }

    unsigned WorkerCount() const { return static_cast<unsigned>(mThreads.size()); }

private:
    using Trampoline = void (*)(void*, std::size_t);

    void RunItems(std::size_t count, void* context, Trampoline trampoline);
    void WorkerLoop();
    // Runs items of the current loop until none is left; `mMutex` is not held.
    void TakeItems(void* context, Trampoline trampoline, std::size_t count);

    std::vector<std::thread> mThreads;
    std::mutex mRunMutex;  // one loop at a time
    std::mutex mMutex;
    std::condition_variable mWake;
    std::condition_variable mFinished;
    std::uint64_t mGeneration = 0;
    bool mStopping = false;

    void* mContext = nullptr;
    Trampoline mTrampoline = nullptr;
    std::size_t mCount = 0;
    std::atomic<std::size_t> mNext{0};
    std::size_t mDone = 0;
    unsigned mActive = 0;  // workers inside the current loop
    std::exception_ptr mError;
};

}  // namespace Graphics
