#pragma once

#include "support/threads/IOperation.h"
#include "support/threads/Operation.h"

#include <vector>

namespace support {

// Several operations handled as one. Filled on one thread, then converted and handed out.
class CompositeOperation : public IOperation {
public:
    CompositeOperation() = default;

    void insert(Operation operation);

    // Waits for every held operation in insertion order.
    void wait() override;
    // True when every held operation is cancelable (true when empty).
    bool is_cancelable() const override;
    // Cancels in insertion order; the first exception stops the walk.
    void cancel() override;

    // A handle on a copy of this composite; later inserts do not reach it.
    operator Operation() const;

private:
    std::vector<Operation> operations;
};

}  // namespace support
