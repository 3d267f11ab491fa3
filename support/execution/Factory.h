#pragma once

#include "support/execution/Provider.h"

#include <functional>
#include <utility>

namespace support {

template <typename Signature, typename Ctx = detail::DefaultContext>
class Factory;

// A provider whose value is a factory function. `create` calls a copy of the current function
// after the provider's lock has been released, so the function may use providers itself.
template <typename R, typename... Args, typename Ctx>
class Factory<R(Args...), Ctx> : public Provider<std::function<R(Args...)>, Ctx> {
public:
    using Function = std::function<R(Args...)>;

    Factory() = delete;

    static R create(Args... args) {
        Function function = Provider<Function, Ctx>::get();
        return function(std::forward<Args>(args)...);
    }
};

}  // namespace support
