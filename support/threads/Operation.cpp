#include "support/threads/Operation.h"

#include <stdexcept>
#include <utility>

namespace support {

Operation::Operation(std::shared_ptr<IOperation> operation) : Proxy<IOperation>(std::move(operation)) {}

void Operation::wait() {
    call(&IOperation::wait);
}

bool Operation::is_cancelable() const {
    return call(&IOperation::is_cancelable).value_or(true);
}

void Operation::cancel() {
    // The question goes through the virtual call so that an empty handle answers true.
    const std::function<bool()> cancelable = [this] { return is_cancelable(); };
    call_if(cancelable, &IOperation::cancel).or_throw<std::runtime_error>("This operation is not cancelable.");
}

}  // namespace support
