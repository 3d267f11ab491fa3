#pragma once

#include <cctype>
#include <cstddef>
#include <string>

namespace corvane::test {

// A parameterised test's name suffix made from a table row's text: letters and digits stay, every
// other character becomes an underscore, and an empty text is "empty". Without a name the runner
// would print the row's raw bytes into the test name.
inline std::string param_name(const std::string& text) {
    if (text.empty()) {
        return "empty";
    }
    std::string name = text;
    for (char& c : name) {
        if (!std::isalnum(static_cast<unsigned char>(c))) {
            c = '_';
        }
    }
    return name;
}

// The same, led by the row's number, for tables whose texts repeat.
inline std::string param_name(std::size_t row, const std::string& text) {
    return "row" + std::to_string(row) + "_" + param_name(text);
}

}  // namespace corvane::test
