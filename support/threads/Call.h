#pragma once

#include "support/helpers/ThrowException.h"

#include <type_traits>
#include <utility>

namespace support {
namespace detail {

// Result record of one call made through a Proxy: whether the member function really ran.
struct CallBase {
    bool invoked = false;
    bool has_target = false;
    bool conditional = true;

    // Throws E when the call was expected to happen and did not: after call(), when the proxy
    // was empty; after call_if(), when the proxy had a target and the predicate declined.
    template <typename E, typename... Args>
    void or_throw(Args&&... args) const {
        if (invoked || (!has_target && conditional)) {
            return;
        }
        throw_exception<E>(std::forward<Args>(args)...);
    }
};

template <typename R>
struct Call : CallBase {
    R value{};

    R value_or(R fallback) const { return invoked ? value : std::move(fallback); }
};

template <>
struct Call<void> : CallBase {};

}  // namespace detail
}  // namespace support
