#include "Source/Platform/Executor.h"

#include "Source/Platform/Installation.h"

#include <utility>

namespace Util {

Executor::Executor() : worker([this] { RunWorker(); }) {}

Executor::~Executor() {
    {
        std::lock_guard<std::mutex> lock(queueMutex);
        stopping = true;
        queueSignal.notify_all();
    }
    if (worker.joinable()) {
        worker.join();
    }
}

void Executor::QueueExecute(const std::shared_ptr<IExecute>& action) {
    std::lock_guard<std::mutex> lock(listMutex);
    deferredActions.push_back(action);
}

void Executor::QueueTask(const std::function<void()>& task) {
    std::lock_guard<std::mutex> lock(listMutex);
    deferredFunctions.push_back(task);
}

void Executor::QueueAsyncTask(const std::function<void()>& task) {
    std::lock_guard<std::mutex> lock(queueMutex);
    workerQueue.push_back(task);
    queueSignal.notify_all();
}

void Executor::RunMainThreadTasks() {
    std::vector<std::shared_ptr<IExecute>> actions;
    std::vector<std::function<void()>> functions;
    {
        std::lock_guard<std::mutex> lock(listMutex);
        actions.swap(deferredActions);
        functions.swap(deferredFunctions);
    }
    for (const std::shared_ptr<IExecute>& action : actions) {
        action->Execute();
    }
    for (const std::function<void()>& function : functions) {
        function();
    }
}

void Executor::RunWorker() {
    SetThreadName(nullptr, "Executor");
    std::unique_lock<std::mutex> lock(queueMutex);
    while (!stopping) {
        if (workerQueue.empty()) {
            queueSignal.wait(lock);
            continue;
        }
        std::function<void()> task = std::move(workerQueue.front());
        workerQueue.pop_front();
        lock.unlock();
        task();
        task = nullptr;
        lock.lock();
    }
}

}  // namespace Util
