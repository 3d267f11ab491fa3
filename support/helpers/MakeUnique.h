#pragma once

#include <memory>
#include <utility>

namespace support {

// The library's counterpart of std::make_unique; a throwing constructor frees the storage.
template <typename T, typename... Args>
std::unique_ptr<T> make_unique(Args&&... args) {
    return std::unique_ptr<T>(new T(std::forward<Args>(args)...));
}

}  // namespace support
