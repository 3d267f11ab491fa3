#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

namespace qirstream {

// Hand parsers for the digit runs that bridges put into texts (scene
// application data, version and model numbers). They never throw and report
// a run too long for an int as no value.
class DigitRun {
public:
    static bool IsDigit(char c) { return c >= '0' && c <= '9'; }
    // Length of the run of ASCII digits starting at position.
    static std::size_t Length(std::string_view text, std::size_t position);
    // The decimal value of the text (digits only), or nothing on overflow.
    static std::optional<int> ToInt(std::string_view digits);
};

} // namespace qirstream
