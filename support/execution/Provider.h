#pragma once

#include <mutex>
#include <utility>

namespace support::detail {

// The only context the library's providers are instantiated with.
struct DefaultContext {};

}  // namespace support::detail

// Builds the default value of a provider. It is specialised, next to each provided type, with a
// static `get()` returning a freshly built T; a type without a specialisation cannot be provided.
template <typename T, typename Ctx>
struct default_object;

namespace support {

// Process-wide service locator: one value of T per process. The first reader gets the default
// built by `default_object<T, Ctx>::get()`, unless someone installed another value with `set`.
// A default may read other providers, but never its own (the lock is not recursive).
template <typename T, typename Ctx = detail::DefaultContext>
class Provider {
public:
    struct Data {
        T value{};
        bool has_value = false;
        std::mutex mutex;
    };

    Provider() = delete;

    // A copy of the value; builds the default under the record's lock on first use. A throwing
    // default leaves the record empty, so the next call tries again.
    static T get() {
        Data& data = get_provider_data();
        std::lock_guard<std::mutex> lock(data.mutex);
        if (!data.has_value) {
            data.value = default_object<T, Ctx>::get();
            data.has_value = true;
        }
        return data.value;
    }

    // Replaces the value for every later `get`; copies already handed out are not touched.
    static void set(T value) {
        Data& data = get_provider_data();
        std::lock_guard<std::mutex> lock(data.mutex);
        data.value = std::move(value);
        data.has_value = true;
    }

    // The record, made on first use and destroyed at normal process exit.
    static Data& get_provider_data() {
        static Data _data;
        return _data;
    }
};

}  // namespace support
