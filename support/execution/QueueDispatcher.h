#pragma once

#include "support/execution/OperationalQueue.h"
#include "support/execution/Provider.h"
#include "support/execution/QueueExecutor.h"
#include "support/threads/Operation.h"

#include <functional>
#include <memory>

namespace support {

// Delivers callbacks one at a time, in posting order, on the queue it posts to. Dispatchers made
// from a flag alone share the queue of the process-wide default dispatcher and with it its single
// worker, dispatcher-1; each keeps its own executor, so it can be shut down on its own.
class QueueDispatcher {
public:
    // With `non_cancelable` set, every posted callback runs even when the dispatcher shuts down.
    explicit QueueDispatcher(std::shared_ptr<OperationalQueue> queue, bool non_cancelable = true);
    explicit QueueDispatcher(bool non_cancelable);
    QueueDispatcher(const QueueDispatcher&) = delete;
    QueueDispatcher& operator=(const QueueDispatcher&) = delete;
    // Shuts down, so a dispatcher made with true waits for its pending callbacks here.
    ~QueueDispatcher() = default;

    // Queues the callback; it never runs on the calling thread. After shutdown nothing runs.
    Operation post(std::function<void()> callback);
    // Closes for good: cancelable callbacks not yet started are dropped, the others run first.
    // Called from a callback on the dispatcher's own thread, it runs the awaited callbacks inline.
    void shutdown();

private:
    std::unique_ptr<QueueExecutor> executor;
    bool non_cancelable;
};

}  // namespace support

// The process-wide default dispatcher: its queue runs on its own pool "dispatcher" with one worker
// that runs the callbacks still queued before it ends.
template <>
struct default_object<std::shared_ptr<support::QueueDispatcher>, support::detail::DefaultContext> {
    static std::shared_ptr<support::QueueDispatcher> get();
};
