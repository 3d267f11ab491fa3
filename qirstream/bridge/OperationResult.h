#pragma once

namespace qirstream {

// Outcome passed to storage and retrieval callbacks.
enum OperationResult : int {
    OPERATION_SUCCESS = 0,
    OPERATION_FAILED = 1,
};

}  // namespace qirstream
