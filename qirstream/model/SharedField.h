#pragma once

#include <atomic>
#include <mutex>
#include <string>

namespace qirstream {

// A scalar field of a model record that one thread may write while another reads or copies the
// record (the connection monitor updates the live bridge the connection flow copies). Copying the
// record copies the value.
template <typename T>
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

// Text cannot be atomic: reads and writes take a lock of the field's own.
template <>
class SharedField<std::string> {
public:
    SharedField(std::string initial = {})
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
    SharedField& operator=(std::string newValue)
    {
        Store(std::move(newValue));
        return *this;
    }
    operator std::string() const { return Load(); }

    std::string Load() const
    {
        std::lock_guard<std::mutex> lock(mutex);
        return value;
    }
    void Store(std::string newValue)
    {
        std::lock_guard<std::mutex> lock(mutex);
        value = std::move(newValue);
    }

private:
    mutable std::mutex mutex;
    std::string value;
};

} // namespace qirstream
