#pragma once

#include "support/json/JSONNode.h"

#include <string>

namespace support {

// Writes a JSONNode tree as text.
//
// Numbers: a whole value is written without a fraction (3, -2, 0); any other
// value with at most six decimals and no trailing zeros (0.5, 56.7; 0.1234567
// gives 0.123457); a value that rounds to zero at six decimals gives 0. A value
// that is not finite cannot be expressed in JSON and is written as 0.
//
// The formatted layout puts every member or element on its own line, indented
// by one tab per nesting level below the outermost brackets, a name and its
// value separated by " : ", the closing bracket on its own line at the
// indentation of its opening line, empty containers as "{}" or "[]" and no
// newline after the last bracket. The plain layout has no white space at all.
class JSONWriter {
public:
    static std::string write(const JSONNode& node);
    static std::string write_formatted(const JSONNode& node);

    static std::string format_double(double value);
    static std::string format_number(const JSONNode& number);
    static void append_escaped(std::string& out, const std::string& text);
};

} // namespace support
