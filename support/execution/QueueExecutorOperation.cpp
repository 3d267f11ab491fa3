#include "support/execution/QueueExecutorOperation.h"

#include <utility>

namespace support {

QueueExecutorOperation::QueueExecutorOperation(std::weak_ptr<OperationalQueue> queue,
                                               std::weak_ptr<OperationalQueue::_TicketHandle> ticket,
                                               Executor::OperationType type)
    : queue(std::move(queue)), ticket(std::move(ticket)), type(type) {}

void QueueExecutorOperation::wait() {
    auto locked_queue = queue.lock();
    auto locked_ticket = ticket.lock();
    if (locked_queue && locked_ticket) {
        locked_queue->wait_ticket(locked_ticket);
    }
}

bool QueueExecutorOperation::is_cancelable() const {
    return type == Executor::OperationType::Cancelable;
}

void QueueExecutorOperation::cancel() {
    auto locked_queue = queue.lock();
    auto locked_ticket = ticket.lock();
    if (locked_queue && locked_ticket) {
        locked_queue->cancel_ticket(locked_ticket);
    }
}

}  // namespace support
