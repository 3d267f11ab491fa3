#include "Source/Platform/Executor.h"

#include "Source/Platform/Installation.h"
#include "Source/Platform/Log.h"

#include <exception>

#include <utility>

namespace Util {

Executor::Executor()
    : mWorkerQueue(std::make_shared<WorkerQueue>()), mWorker([queue = mWorkerQueue] { RunWorker(queue); }) {}

Executor::~Executor() {
    std::deque<std::function<void()>> dropped;
    {
        std::lock_guard<std::mutex> lock(mWorkerQueue->mutex);
        mWorkerQueue->stopping = true;
        dropped.swap(mWorkerQueue->tasks);
        mWorkerQueue->signal.notify_all();
    }
    if (!mWorker.joinable()) {
        return;
    }
    if (mWorker.get_id() == std::this_thread::get_id()) {
        // Joining here would wait for the function we are inside of. The worker touches nothing of
        // this object any more: it returns from that function into its loop, sees the stop request
        // and ends, releasing the queue it shares with us.
        mWorker.detach();
    } else {
        mWorker.join();
    }
    // The dropped functions are released here, outside the lock: their captures may queue work or
    // release other executors.
}

void Executor::QueueExecute(const std::shared_ptr<IExecute>& action) {
    std::lock_guard<std::mutex> lock(mListMutex);
    mDeferredActions.push_back(action);
}

void Executor::QueueTask(const std::function<void()>& task) {
    std::lock_guard<std::mutex> lock(mListMutex);
    mDeferredFunctions.push_back(task);
}

void Executor::QueueAsyncTask(const std::function<void()>& task) {
    std::lock_guard<std::mutex> lock(mWorkerQueue->mutex);
    mWorkerQueue->tasks.push_back(task);
    mWorkerQueue->signal.notify_all();
}

void Executor::RunMainThreadTasks() {
    std::vector<std::shared_ptr<IExecute>> actions;
    std::vector<std::function<void()>> functions;
    {
        std::lock_guard<std::mutex> lock(mListMutex);
        actions.swap(mDeferredActions);
        functions.swap(mDeferredFunctions);
    }
    for (const std::shared_ptr<IExecute>& action : actions) {
        action->Execute();
    }
    for (const std::function<void()>& function : functions) {
        function();
    }
}

// An exception must not end the program from a background thread, nor the worker that later work
// waits for: it is logged and the worker goes on with the next function.
void Executor::RunGuarded(const std::function<void()>& task) {
    try {
        task();
    } catch (const std::exception& error) {
        Log("[Executor] A background task failed: %s\n", error.what());
    } catch (...) {
        Log("[Executor] A background task failed with an unknown exception\n");
    }
}

void Executor::RunWorker(const std::shared_ptr<WorkerQueue>& queue) {
    SetThreadName(nullptr, "Executor");
    std::unique_lock<std::mutex> lock(queue->mutex);
    while (!queue->stopping) {
        if (queue->tasks.empty()) {
            queue->signal.wait(lock);
            continue;
        }
        std::function<void()> task = std::move(queue->tasks.front());
        queue->tasks.pop_front();
        lock.unlock();
        RunGuarded(task);
        task = nullptr;
        lock.lock();
    }
}

}  // namespace Util
