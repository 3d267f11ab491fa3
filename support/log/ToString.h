#pragma once

#include <charconv>
#include <sstream>
#include <string>
#include <type_traits>

namespace support {

namespace detail {
template <typename T>
concept OstreamInsertable = requires(std::ostream& stream, const T& value) {
    stream << value;
};
}  // namespace detail

// The text of a value as the standard stream insertion writes it with default settings.
// Enumerations without an insertion operator give their decimal value; unsigned char gives
// the character with that code, character pointers the text they point to.
template <typename T>
std::string to_string(const T& value) {
    if constexpr (std::is_integral_v<T> && !std::is_same_v<T, bool> && !std::is_same_v<T, char> &&
                  !std::is_same_v<T, signed char> && !std::is_same_v<T, unsigned char> && !std::is_same_v<T, wchar_t> &&
                  !std::is_same_v<T, char8_t> && !std::is_same_v<T, char16_t> && !std::is_same_v<T, char32_t>) {
        // Same text as the stream insertion with default settings, without building a stream.
        char buffer[24];
        const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
        return std::string(buffer, result.ptr);
    }
    std::ostringstream stream;
    if constexpr (std::is_enum_v<T> && !detail::OstreamInsertable<T>) {
        stream << +static_cast<std::underlying_type_t<T>>(value);
    } else {
        stream << value;
    }
    return stream.str();
}

}  // namespace support
