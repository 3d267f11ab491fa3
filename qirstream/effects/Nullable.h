#pragma once

namespace qirstream {

// The value an unset Nullable holds; specialised for types without a
// default constructor.
template <class T>
T NullableEmptyValue()
{
    return T();
}

// An optional value whose stored value is reset when it is cleared.
template <class T>
class Nullable {
public:
    Nullable()
        : value_(NullableEmptyValue<T>())
    {
    }
    Nullable(const Nullable&) = default;
    Nullable& operator=(const Nullable&) = default;

    bool has_value() const { return hasValue_; }
    // The stored value, set or not; test has_value first.
    T get_value() const { return value_; }
    void set_value(const T& value)
    {
        value_ = value;
        hasValue_ = true;
    }
    void clear_value()
    {
        value_ = NullableEmptyValue<T>();
        hasValue_ = false;
    }

private:
    T value_;
    bool hasValue_ = false;
};

} // namespace qirstream
