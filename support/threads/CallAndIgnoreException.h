#pragma once

#include <functional>
#include <utility>

namespace support {

// Calls the callable and drops any exception it throws, without a log line.
template <typename F, typename... Args>
void call_and_ignore_exception(F&& callable, Args&&... args) noexcept {
    try {
        std::invoke(std::forward<F>(callable), std::forward<Args>(args)...);
    } catch (...) {
    }
}

}  // namespace support
