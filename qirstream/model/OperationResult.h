#pragma once

namespace qirstream {

// Outcome passed to storage and retrieval callbacks.
enum OperationResult : int {
    OPERATION_SUCCESS = 0,
    OPERATION_FAILED = 1,
    // Loading only: the stored list existed but could not be read (damaged, or enciphered under
    // another key); it was kept aside and the result holds no bridges.
    OPERATION_FAILED_DAMAGED_DATA_KEPT = 2,
};

} // namespace qirstream
