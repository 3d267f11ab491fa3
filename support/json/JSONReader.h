#pragma once

#include "support/json/JSONNode.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace support {

struct JSONParseResult {
    JSONNode node;       // the tree; a null node when ok is false
    bool ok = false;
    std::string error;   // why the text was refused (empty when ok)
    std::size_t offset = 0; // byte offset of the failure
};

// Parses JSON text into a JSONNode tree with RapidJSON's SAX reader.
//
// Only a text that is exactly one JSON object or array (white space around it
// allowed) is accepted. Strings must be valid UTF-8, numbers must fit a
// double, and nesting deeper than kMaxDepth is refused so that no later
// recursive walk of the tree can exhaust the stack. Nothing here throws.
class JSONReader {
public:
    static constexpr std::size_t kMaxDepth = 512;

    static JSONParseResult parse(std::string_view text);
    // True when parse would accept the text.
    static bool is_valid(std::string_view text);
};

} // namespace support
