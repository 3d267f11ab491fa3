#pragma once

#include <atomic>

namespace qirstream {

// A scalar field of a model record that one thread may write while another reads or copies the
// record (the connection monitor updates the live bridge the connection flow copies). Copying the
// record copies the value.
template <typename T>
class SharedField {
public:
    SharedField(T initial = T{}) : value(initial) {}
    SharedField(const SharedField& other) : value(other.Load()) {}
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

}  // namespace qirstream
