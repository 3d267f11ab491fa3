#pragma once

#include "support/execution/OperationalQueue.h"
#include "support/execution/QueueExecutor.h"

#include <memory>

namespace support {

// Deletes the object later, never during the call: deletions of one type run one at a time, in
// call order, on a private executor made on first use. That executor is never destroyed: work
// that is still running while the process exits (a late answer on a pool thread) may still ask
// for a deletion then, after the static objects are gone.
template <typename T>
void delete_later(T* object) {
    static QueueExecutor& executor = *new QueueExecutor(std::make_shared<OperationalQueue>());
    // The posted work is the only owner, so the object is freed where the work runs (or is
    // dropped), never by this call: a copy kept here could be the last one once the work ran.
    std::shared_ptr<T> owned(object);
    executor.execute([owned = std::move(owned)]() mutable { owned.reset(); }, Executor::OperationType::Cancelable);
}

}  // namespace support
