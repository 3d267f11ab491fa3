#pragma once

#include "support/execution/OperationalQueue.h"
#include "support/execution/QueueExecutor.h"

#include <cstdlib>
#include <memory>

namespace support {

// The private executor of delete_later<T>, made on first use. It is shut down when the process
// exits, which drops (and so performs) the deletions still pending, but never destroyed: work that
// still runs on a pool thread during the exit may ask for a deletion after the static objects are
// gone, and then finds a closed executor instead of a freed one.
template <typename T>
QueueExecutor& deletion_executor() {
    static QueueExecutor& executor = []() -> QueueExecutor& {
        auto* made = new QueueExecutor(std::make_shared<OperationalQueue>());
        std::atexit([] { deletion_executor<T>().shutdown(); });
        return *made;
    }();
    return executor;
}

// Deletes the object later, never during the call: deletions of one type run one at a time, in
// call order, on a private executor. Deletions still pending when the process exits happen then.
template <typename T>
void delete_later(T* object) {
    // The posted work is the only owner, so the object is freed where the work runs (or is
    // dropped), never by this call: a copy kept here could be the last one once the work ran.
    std::shared_ptr<T> owned(object);
    deletion_executor<T>().execute([owned = std::move(owned)]() mutable { owned.reset(); },
                                   Executor::OperationType::Cancelable);
}

}  // namespace support
