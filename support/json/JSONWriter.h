#pragma once

#include "support/json/JSONNode.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace support {

enum class NumberForm { Shortest, SixDecimals };

// Writes a JSONNode tree as text.
//
// Numbers: an integer as its digits. A double by default as the shortest text
// that reads back to the same double (0.1234567, 1e-07, 1e+308), a whole value
// below 1e21 without a fraction or exponent (3, -2, 0). A request body whose
// peer expects short decimals asks for NumberForm::SixDecimals instead: at most
// six decimals and no trailing zeros (0.567 * 100 gives 56.7; 0.1234567 gives
// 0.123457; 1e-7 gives 0). A value that is not finite cannot be expressed in
// JSON and is written as 0, and so is -0.
//
// The formatted layout puts every member or element on its own line, indented
// by one tab per nesting level below the outermost brackets, a name and its
// value separated by " : ", the closing bracket on its own line at the
// indentation of its opening line, empty containers as "{}" or "[]" and no
// newline after the last bracket. The plain layout has no white space at all.
class JSONWriter {
public:
    static std::string write(const JSONNode& node, NumberForm form = NumberForm::Shortest);
    static std::string write_formatted(const JSONNode& node, NumberForm form = NumberForm::Shortest);

    static std::string format_double(double value, NumberForm form = NumberForm::Shortest);
    static std::string format_number(const JSONNode& number);
    static void append_escaped(std::string& out, const std::string& text);

private:
    static void append_escaped_valid(std::string& out, std::string_view text);
    static void append_scalar(std::string& out, const JSONNode& node, NumberForm form);
    static void append_plain(std::string& out, const JSONNode& node, NumberForm form);
    static void append_formatted(std::string& out, const JSONNode& node, std::size_t depth, NumberForm form);
};

}  // namespace support
