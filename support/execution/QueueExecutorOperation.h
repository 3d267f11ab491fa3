#pragma once

#include "support/execution/Executor.h"
#include "support/execution/OperationalQueue.h"
#include "support/threads/IOperation.h"

#include <memory>

namespace support {

// The handle of one piece of work of a queue executor. It holds its queue and ticket weakly:
// once the work is over, or the queue is gone, waiting and cancelling do nothing.
class QueueExecutorOperation : public IOperation {
public:
    QueueExecutorOperation() = default;
    QueueExecutorOperation(std::weak_ptr<OperationalQueue> queue, std::weak_ptr<OperationalQueue::_TicketHandle> ticket,
                           Executor::OperationType type);

    void wait() override;
    bool is_cancelable() const override;
    // Drops the work if it has not started, else waits for it (returns at once from inside it).
    void cancel() override;

private:
    std::weak_ptr<OperationalQueue> queue;
    std::weak_ptr<OperationalQueue::_TicketHandle> ticket;
    Executor::OperationType type = Executor::OperationType::Cancelable;
};

}  // namespace support
