#include "Source/Graphics/AnalysisWorkers.h"

#include "Source/Platform/Installation.h"

#include <algorithm>
#include <utility>

namespace Graphics {
namespace {
thread_local bool insideWorker = false;
}

AnalysisWorkers& AnalysisWorkers::Shared() {
    static AnalysisWorkers workers(std::clamp(std::thread::hardware_concurrency(), 2u, 5u) - 1);
    return workers;
}

AnalysisWorkers::AnalysisWorkers(unsigned workerCount) {
    mThreads.reserve(workerCount);
    for (unsigned i = 0; i < workerCount; ++i) {
        mThreads.emplace_back([this] { WorkerLoop(); });
    }
}

AnalysisWorkers::~AnalysisWorkers() {
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mStopping = true;
    }
    mWake.notify_all();
    for (auto& thread : mThreads) {
        thread.join();
    }
}

void AnalysisWorkers::RunItems(std::size_t count, void* context, Trampoline trampoline) {
    if (count == 0) {
        return;
    }
    if (insideWorker || count == 1 || mThreads.empty()) {
        for (std::size_t i = 0; i < count; ++i) {
            trampoline(context, i);
        }
        return;
    }
    std::lock_guard<std::mutex> runLock(mRunMutex);
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mContext = context;
        mTrampoline = trampoline;
        mCount = count;
        mNext.store(0, std::memory_order_relaxed);
        mDone = 0;
        mError = nullptr;
        ++mGeneration;
    }
    mWake.notify_all();
    insideWorker = true;
    TakeItems(context, trampoline, count);
    insideWorker = false;
    std::unique_lock<std::mutex> lock(mMutex);
    mFinished.wait(lock, [this] { return mDone == mCount && mActive == 0; });
    mContext = nullptr;
    mCount = 0;
    if (mError) {
        std::rethrow_exception(std::exchange(mError, nullptr));
    }
}

void AnalysisWorkers::TakeItems(void* context, Trampoline trampoline, std::size_t count) {
    std::size_t finished = 0;
    std::exception_ptr error;
    for (;;) {
        const std::size_t index = mNext.fetch_add(1, std::memory_order_relaxed);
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
    std::lock_guard<std::mutex> lock(mMutex);
    if (error && !mError) {
        mError = error;
    }
    mDone += finished;
    if (mDone == mCount) {
        mFinished.notify_one();
    }
}

void AnalysisWorkers::WorkerLoop() {
    Util::SetThreadName(nullptr, "AnalysisWorker");
    insideWorker = true;
    std::uint64_t seen = 0;
    for (;;) {
        void* context = nullptr;
        Trampoline trampoline = nullptr;
        std::size_t count = 0;
        {
            std::unique_lock<std::mutex> lock(mMutex);
            mWake.wait(lock, [&] { return mStopping || mGeneration != seen; });
            if (mStopping) {
                return;
            }
            seen = mGeneration;
            if (mCount == 0 || mDone == mCount) {
                continue;  // that loop has ended already
            }
            context = mContext;
            trampoline = mTrampoline;
            count = mCount;
            ++mActive;
        }
        TakeItems(context, trampoline, count);
        std::lock_guard<std::mutex> lock(mMutex);
        --mActive;
        if (mDone == mCount && mActive == 0) {
            mFinished.notify_one();
        }
    }
}

}  // namespace Graphics
