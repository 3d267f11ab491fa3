#include "support/threads/CompositeOperation.h"

#include <algorithm>
#include <memory>
#include <utility>

namespace support {

void CompositeOperation::insert(Operation operation) {
    operations.push_back(std::move(operation));
}

void CompositeOperation::wait() {
    for (auto& operation : operations) {
        operation.wait();
    }
}

bool CompositeOperation::is_cancelable() const {
    return std::all_of(operations.begin(), operations.end(),
                       [](const Operation& operation) { return operation.is_cancelable(); });
}

void CompositeOperation::cancel() {
    for (auto& operation : operations) {
        operation.cancel();
    }
}

CompositeOperation::operator Operation() const {
    return Operation(std::make_shared<CompositeOperation>(*this));
}

}  // namespace support
