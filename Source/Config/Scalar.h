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
        : mDefault(defaultValue), mValue(defaultValue), mValidator(validator) {}
    Scalar(const Scalar&) = default;
    Scalar& operator=(const Scalar&) = default;

    std::unique_ptr<Field> Clone() const override { return std::make_unique<Scalar>(*this); }

    const T& Get() const { return mValue; }
    const T& GetDefault() const { return mDefault; }

    // Stores what the validator makes of the proposal; raises the changed flag when that differs.
    void Set(const T& proposed) {
        T stored = mValidator(mValue, proposed);
        if (!SameValue(stored, mValue)) {
            ConfigurationChanged = true;
        }
        mValue = std::move(stored);
    }

    bool IsDefault() const override { return SameValue(mValue, mDefault); }
    bool Validate() const override { return SameValue(mValidator(mValue, mValue), mValue); }

    void Reset() override {
        if (!SameValue(mValue, mDefault)) {
            ConfigurationChanged = true;
        }
        mValue = mDefault;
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
            if (!std::isfinite(mValue)) {
                return JsonTraits<T>::Write(std::isfinite(mDefault) ? mDefault : T{}, allocator);
            }
        }
        return JsonTraits<T>::Write(mValue, allocator);
    }

    void FromJson(const JsonDocument&, const JsonValue& value, const std::string&, const std::string&) override {
        if (!JsonTraits<T>::Accepts(value)) {
            LoadReport::Note("wrong JSON type, default used");
            Reset();
            return;
        }
        const T read = JsonTraits<T>::Read(value);
        mValue = mValidator(mValue, read);
        if (LoadReport::IsActive() && !SameValue(mValue, read)) {
            LoadReport::Note("value " + JsonTraits<T>::Text(read) + " not accepted, holds " +
                             JsonTraits<T>::Text(mValue));
        }
    }

protected:
    T mDefault;
    T mValue;
    Validator<T> mValidator;
};

}  // namespace Core::Config
