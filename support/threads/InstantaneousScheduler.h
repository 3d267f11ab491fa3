#pragma once

#include "support/threads/Operation.h"

#include <functional>
#include <utility>

namespace support {
namespace detail {

// Decides when an emission is dispatched: at once, on the thread that calls the signal.
template <typename... Args>
class InstantaneousScheduler {
public:
    using Dispatch = std::function<Operation(Args...)>;

    explicit InstantaneousScheduler(Dispatch dispatch) : dispatch(std::move(dispatch)) {}
    virtual ~InstantaneousScheduler() = default;

    virtual Operation schedule(Args... args) { return dispatch(args...); }

private:
    Dispatch dispatch;
};

}  // namespace detail
}  // namespace support
