#pragma once

#include "support/threads/Call.h"

#include <functional>
#include <memory>
#include <type_traits>
#include <utility>

namespace support {

// Holder of a shared interface object whose calls are skipped, not failed, when it is empty.
// The concrete handle derived from it implements T by forwarding through call()/call_if().
template <typename T>
class Proxy : public T {
public:
    Proxy() = default;
    Proxy(std::shared_ptr<T> target) : target(std::move(target)) {}
    Proxy(const Proxy& other) : T(), target(other.target) {}
    Proxy(Proxy&& other) noexcept : T(), target(std::move(other.target)) {}

    Proxy& operator=(const Proxy& other) {
        target = other.target;
        return *this;
    }

    Proxy& operator=(Proxy&& other) noexcept {
        target = std::move(other.target);
        return *this;
    }

    explicit operator bool() const { return target != nullptr; }

    // Calls the member function on the target when there is one.
    template <typename F, typename... Args>
    auto call(F member, Args&&... args) const {
        using R = std::invoke_result_t<F, T&, Args&&...>;
        detail::Call<R> result;
        if (target) {
            result.has_target = true;
            invoke_into(result, member, std::forward<Args>(args)...);
        }
        result.conditional = false;
        return result;
    }

    // Asks the predicate first (always), then calls the member function when it agreed and
    // there is a target.
    template <typename F, typename... Args>
    auto call_if(const std::function<bool()>& predicate, F member, Args&&... args) const {
        using R = std::invoke_result_t<F, T&, Args&&...>;
        detail::Call<R> result;
        const bool allowed = predicate();
        result.has_target = target != nullptr;
        if (allowed && target) {
            invoke_into(result, member, std::forward<Args>(args)...);
        }
        return result;
    }

protected:
    const std::shared_ptr<T>& get_target() const { return target; }

private:
    template <typename R, typename F, typename... Args>
    void invoke_into(detail::Call<R>& result, F member, Args&&... args) const {
        if constexpr (std::is_void_v<R>) {
            std::invoke(member, *target, std::forward<Args>(args)...);
        } else {
            result.value = std::invoke(member, *target, std::forward<Args>(args)...);
        }
        result.invoked = true;
    }

    std::shared_ptr<T> target;
};

}  // namespace support
