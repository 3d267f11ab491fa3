#pragma once

#include "Source/Platform/IExecute.h"

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace Util {

// Moves work between threads. Any thread may queue main-thread work (actions and functions) that
// the GUI thread runs once per update tick, and background functions that one worker thread
// ("Executor") runs one after the other in queuing order. None of the queuing calls waits.
class Executor {
public:
    // Starts the worker thread.
    Executor();
    // Stops the worker after the function it runs (if any); everything still queued is dropped
    // without running. From any other thread it waits for that function to return. From the worker
    // itself (a background function released the last reference) it cannot wait for itself: the
    // worker is detached and ends on its own once the running function returns.
    ~Executor();
    Executor(const Executor&) = delete;
    Executor& operator=(const Executor&) = delete;

    // Main-thread work for the next pass: all actions run before all functions.
    void QueueExecute(const std::shared_ptr<IExecute>& action);
    void QueueTask(const std::function<void()>& task);
    // Background work for the worker thread, run in FIFO order. An exception that leaves a function
    // is logged and the worker goes on.
    void QueueAsyncTask(const std::function<void()>& task);

    // One main-thread pass (GUI thread only): runs what was queued before the pass began, actions
    // first, each kind in queuing order. Work queued during the pass waits for the next one. An
    // exception leaves the pass (the rest of it is dropped) and reaches the caller.
    void RunMainThreadTasks();

private:
    // The worker's queue, owned jointly with the worker thread so that a detached worker can still
    // finish its function and leave after the executor is gone.
    struct WorkerQueue {
        std::mutex mutex;
        std::condition_variable signal;
        std::deque<std::function<void()>> tasks;
        bool stopping = false;
    };

    static void RunWorker(const std::shared_ptr<WorkerQueue>& queue);
    static void RunGuarded(const std::function<void()>& task);

    std::vector<std::shared_ptr<IExecute>> mDeferredActions;
    std::vector<std::function<void()>> mDeferredFunctions;
    std::mutex mListMutex;

    std::shared_ptr<WorkerQueue> mWorkerQueue;
    // Declared last: it starts once every member above exists.
    std::thread mWorker;
};

}  // namespace Util
