#pragma once

#include <atomic>
#include <mutex>
#include <type_traits>
#include <utility>

namespace qirstream {

// A scalar field of a model record that one thread may write while another reads or copies the
// record (the connection monitor updates the live bridge the connection flow copies). Copying the
// record copies the value.
template <typename T, bool Atomic = std::is_trivially_copyable_v<T>>
class SharedField {
public:
    SharedField(T initial = T{})
        : value(initial)
    {
    }
    SharedField(const SharedField& other)
        : value(other.Load())
    {
    }
    SharedField& operator=(const SharedField& other)
    {
        Store(other.Load());
        return *this;
    }
    SharedField& operator=(T newValue)
    {
        Store(newValue);
        return *this;
    }
    operator T() const { return Load(); }

    T Load() const { return value.load(std::memory_order_relaxed); }
    void Store(T newValue) { value.store(newValue, std::memory_order_relaxed); }

private:
    std::atomic<T> value;
};

// Values that cannot be atomic (text, colours, lists) take a lock of the field's own; readers get
// a copy.
template <typename T>
class SharedField<T, false> {
public:
    SharedField(T initial = T{})
        : value(std::move(initial))
    {
    }
    SharedField(const SharedField& other)
        : value(other.Load())
    {
    }
    SharedField& operator=(const SharedField& other)
    {
        Store(other.Load());
        return *this;
    }
    SharedField& operator=(T newValue)
    {
        Store(std::move(newValue));
        return *this;
    }
    operator T() const { return Load(); }

    T Load() const
    {
        std::lock_guard<std::mutex> lock(mutex);
        return value;
    }
    void Store(T newValue)
    {
        std::lock_guard<std::mutex> lock(mutex);
        value = std::move(newValue);
    }
    // Changes part of the value under the field's lock: two threads that change different parts
    // both keep their change.
    template <typename Change>
    void Update(Change&& change)
    {
        std::lock_guard<std::mutex> lock(mutex);
        change(value);
    }

private:
    mutable std::mutex mutex;
    T value;
};

} // namespace qirstream
