#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <utility>

namespace support {

// Pairs an object with the lock that guards it; the object is reached only under the lock.
template <typename T, typename Mutex = std::mutex>
class Monitor {
public:
    Monitor() : _object(std::make_unique<T>()), _ref(*_object) {}
    Monitor(const Monitor&) = delete;
    Monitor& operator=(const Monitor&) = delete;

    void exec(const std::function<void(T&)>& function) {
        std::lock_guard<Mutex> lock(_mutex);
        function(_ref);
    }

    template <typename F>
    auto operator()(F&& function) const {
        std::lock_guard<Mutex> lock(_mutex);
        return function(_ref);
    }

    template <typename R, typename... Params, typename... Args>
    R call(R (T::*member)(Params...), Args&&... args) {
        return (*this)([&](T& object) { return (object.*member)(std::forward<Args>(args)...); });
    }

private:
    std::unique_ptr<T> _object;
    T& _ref;
    mutable Mutex _mutex;
};

}  // namespace support
