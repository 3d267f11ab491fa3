#pragma once

#include <utility>

namespace support {

// Builds an exception of type E from the arguments and throws it.
template <typename E, typename... Args>
[[noreturn]] void throw_exception(Args&&... args) {
    throw E(std::forward<Args>(args)...);
}

}  // namespace support
