#include "support/execution/QueueDispatcher.h"

#include "support/helpers/MakeUnique.h"
#include "support/threads/ThreadPool.h"

#include <utility>

namespace support {

QueueDispatcher::QueueDispatcher(std::shared_ptr<OperationalQueue> queue, bool non_cancelable)
    : executor(support::make_unique<QueueExecutor>(std::move(queue))), non_cancelable(non_cancelable) {}

QueueDispatcher::QueueDispatcher(bool non_cancelable)
    : QueueDispatcher(Provider<std::shared_ptr<QueueDispatcher>>::get()->executor->get_queue(), non_cancelable) {}

Operation QueueDispatcher::post(std::function<void()> callback) {
    return executor->execute(std::move(callback), non_cancelable ? Executor::OperationType::NonCancelable
                                                                 : Executor::OperationType::Cancelable);
}

void QueueDispatcher::shutdown() {
    executor->shutdown();
}

}  // namespace support

std::shared_ptr<support::QueueDispatcher>
default_object<std::shared_ptr<support::QueueDispatcher>, support::detail::DefaultContext>::get() {
    // Callbacks are often handed on from another thread moments after the previous one ran.
    auto pool = std::make_shared<support::ThreadPool>(1, true, "dispatcher", std::chrono::microseconds(100));
    auto queue = std::make_shared<support::OperationalQueue>(std::move(pool));
    return std::make_shared<support::QueueDispatcher>(std::move(queue));
}
