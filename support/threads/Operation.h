#pragma once

#include "support/threads/IOperation.h"
#include "support/threads/Proxy.h"

#include <memory>

namespace support {

// Copyable handle on a piece of work. An empty handle is valid: wait returns at once,
// is_cancelable reports true and cancel does nothing. Dropping a handle never waits or cancels.
class Operation : public Proxy<IOperation> {
public:
    Operation() = default;
    Operation(std::shared_ptr<IOperation> operation);
    Operation(const Operation&) = default;
    Operation(Operation&&) noexcept = default;
    Operation& operator=(const Operation&) = default;
    Operation& operator=(Operation&&) noexcept = default;
    ~Operation() override = default;

    void wait() override;
    bool is_cancelable() const override;
    // Throws std::runtime_error "This operation is not cancelable." when the work may not be
    // cancelled; the work is then left untouched.
    void cancel() override;
};

}  // namespace support
