#pragma once

#include "qirstream/flow/IMessageDispatcher.h"
#include "support/threads/Thread.h"

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>

namespace qirstream {

class MessageDispatcher : public IMessageDispatcher {
public:
    MessageDispatcher() = default;
    // Stops a loop that is still running on the worker.
    ~MessageDispatcher() override;

    void Queue(std::function<void()> callable) override;
    void Execute(bool inlineLoop) override;
    void Stop() override;

private:
    void RunLoop();
    // Runs one item; an exception is logged so that one faulty step cannot end the worker.
    static void RunItem(const std::function<void()>& item);

    std::deque<std::function<void()>> Items; // oldest at the front
    std::mutex Mutex;
    std::condition_variable Condition;
    bool Running = false;
    std::unique_ptr<support::Thread> Worker;
};

} // namespace qirstream
