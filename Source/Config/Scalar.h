#pragma once

#include <cmath>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

#include "Source/Config/Field.h"
#include "Source/Config/JsonTraits.h"
#include "Source/Config/LoadReport.h"
#include "Source/Config/Validators.h"

namespace Core::Config {

// Whether two stored values count as the same. Element vectors are the same only when both are
// empty or are the very same storage: element values are never compared, so a non-empty list is
// never equal to its default.
template <class T>
bool SameValue(const T& a, const T& b) {
    return a == b;
}

template <class E>
bool SameValue(const std::vector<E>& a, const std::vector<E>& b) {
    return a.size() == b.size() && (a.empty() || a.data() == b.data());
}

// One value of a plain type with its default and its validator.
template <class T>
class Scalar : public Field {
public:
    using ValueType = T;

    // The element prototype of a list: the type's zero value without validation.
    Scalar() : Scalar(T{}, NoValidation<T>()) {}
    Scalar(const T& defaultValue, const Validator<T>& validator)
        : m_default(defaultValue), m_value(defaultValue), m_validator(validator) {}
    Scalar(const Scalar&) = default;
    Scalar& operator=(const Scalar&) = default;

    std::unique_ptr<Field> Clone() const override { return std::make_unique<Scalar>(*this); }

    const T& Get() const { return m_value; }
    const T& GetDefault() const { return m_default; }

    // Stores what the validator makes of the proposal; raises the changed flag when that differs.
    void Set(const T& proposed) {
        T stored = m_validator(m_value, proposed);
        if (!SameValue(stored, m_value)) {
            ConfigurationChanged = true;
        }
        m_value = std::move(stored);
    }

    bool IsDefault() const override { return SameValue(m_value, m_default); }
    bool Validate() const override { return SameValue(m_validator(m_value, m_value), m_value); }

    void Reset() override {
        if (!SameValue(m_value, m_default)) {
            ConfigurationChanged = true;
        }
        m_value = m_default;
    }

    void ValidateOrReset() override {
        if (!Validate()) {
            Reset();
        }
    }

    JsonValue ToJson(JsonAllocator& allocator) const override {
        if constexpr (std::is_floating_point_v<T>) {
            // JSON cannot hold NaN or infinity and the writer would stop in the middle of the file:
            // such a value is written as the default (or 0 when that is not finite either).
            if (!std::isfinite(m_value)) {
                return JsonTraits<T>::Write(std::isfinite(m_default) ? m_default : T{}, allocator);
            }
        }
        return JsonTraits<T>::Write(m_value, allocator);
    }

    void FromJson(const JsonDocument&, const JsonValue& value, const std::string&, const std::string&) override {
        if (!JsonTraits<T>::Accepts(value)) {
            LoadReport::Note("wrong JSON type, default used");
            Reset();
            return;
        }
        const T read = JsonTraits<T>::Read(value);
        m_value = m_validator(m_value, read);
        if (LoadReport::IsActive() && !SameValue(m_value, read)) {
            LoadReport::Note("value " + JsonTraits<T>::Text(read) + " not accepted, holds " +
                             JsonTraits<T>::Text(m_value));
        }
    }

protected:
    T m_default;
    T m_value;
    Validator<T> m_validator;
};

}  // namespace Core::Config
