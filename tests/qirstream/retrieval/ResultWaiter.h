#pragma once

#include "qirstream/model/OperationResult.h"
#include "qirstream/model/Bridge.h"

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

namespace qirstream::test {

// Collects the result callbacks of a retrieval and lets a test wait for them.
class ResultWaiter {
public:
    std::function<void(OperationResult, std::shared_ptr<Bridge>)> Callback()
    {
        return [this](OperationResult result, std::shared_ptr<Bridge> bridge) {
            std::lock_guard<std::mutex> lock(mutex);
            ++calls;
            lastResult = result;
            lastBridge = std::move(bridge);
            changed.notify_all();
        };
    }

    // True when at least `count` results arrived within the time.
    bool WaitFor(int count, std::chrono::milliseconds timeout = std::chrono::seconds(10))
    {
        std::unique_lock<std::mutex> lock(mutex);
        return changed.wait_for(lock, timeout, [&] { return calls >= count; });
    }

    int Calls() const
    {
        std::lock_guard<std::mutex> lock(mutex);
        return calls;
    }
    OperationResult Result() const
    {
        std::lock_guard<std::mutex> lock(mutex);
        return lastResult;
    }
    std::shared_ptr<Bridge> ResultBridge() const
    {
        std::lock_guard<std::mutex> lock(mutex);
        return lastBridge;
    }

private:
    mutable std::mutex mutex;
    std::condition_variable changed;
    int calls = 0;
    OperationResult lastResult = OPERATION_FAILED;
    std::shared_ptr<Bridge> lastBridge;
};

} // namespace qirstream::test
