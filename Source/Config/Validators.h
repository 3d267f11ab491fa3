#pragma once

#include <cstdint>
#include <functional>
#include <vector>

namespace Core::Config {

// A validator takes the current and the proposed value and returns the value to store. Validators
// never reject: they clamp, keep the current value or fix a list's length.
template <class T>
using Validator = std::function<T(const T& current, const T& proposed)>;

template <class T>
Validator<T> NoValidation() {
    return [](const T&, const T& proposed) { return proposed; };
}

// The value can never change after construction, neither by a setter nor from a file.
template <class T>
Validator<T> NoModification() {
    return [](const T& current, const T&) { return current; };
}

// Clamps into [minimum, maximum], bounds inclusive. A float NaN passes unchanged.
template <class T>
Validator<T> Between(const T& minimum, const T& maximum) {
    return [minimum, maximum](const T&, const T& proposed) {
        if (proposed < minimum) {
            return minimum;
        }
        if (proposed > maximum) {
            return maximum;
        }
        return proposed;
    };
}

template <class T>
Validator<T> Maximum(const T& maximum) {
    return [maximum](const T&, const T& proposed) { return proposed > maximum ? maximum : proposed; };
}

template <class T>
Validator<T> Minimum(const T& minimum) {
    return [minimum](const T&, const T& proposed) { return proposed < minimum ? minimum : proposed; };
}

// Unsigned settings whose bounds older files and callers expect to be compared as signed 32-bit
// integers: 2147483648 and above count as negative and end at the lower bound.
inline Validator<unsigned int> BetweenSigned(int minimum, int maximum) {
    return [minimum, maximum](const unsigned int&, const unsigned int& proposed) {
        const auto signedValue = static_cast<int32_t>(proposed);
        const int32_t clamped = signedValue < minimum ? minimum : (signedValue > maximum ? maximum : signedValue);
        return static_cast<unsigned int>(clamped);
    };
}

inline Validator<unsigned int> MinimumSigned(int minimum) {
    return [minimum](const unsigned int&, const unsigned int& proposed) {
        const auto signedValue = static_cast<int32_t>(proposed);
        return static_cast<unsigned int>(signedValue < minimum ? minimum : signedValue);
    };
}

// Keeps the current list's length: a shorter proposal is completed with the current elements from
// its length on, a longer one is cut.
template <class E>
Validator<std::vector<E>> FixedSize() {
    return [](const std::vector<E>& current, const std::vector<E>& proposed) {
        const auto currentLength = static_cast<int32_t>(current.size());
        const auto proposedLength = static_cast<int32_t>(proposed.size());
        if (proposedLength == currentLength) {
            return proposed;
        }
        if (proposedLength > currentLength) {
            return std::vector<E>(proposed.begin(), proposed.begin() + currentLength);
        }
        std::vector<E> result = proposed;
        result.insert(result.end(), current.begin() + proposedLength, current.end());
        return result;
    };
}

// The list never changes.
template <class E>
Validator<std::vector<E>> FixedContent() {
    return [](const std::vector<E>& current, const std::vector<E>&) { return current; };
}

}  // namespace Core::Config
