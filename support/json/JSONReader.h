#pragma once

#include "support/json/JSONNode.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace support {

struct JSONParseResult {
    JSONNode node;  // the tree; a null node when ok is false
    bool ok = false;
    std::string error;       // why the text was refused (empty when ok)
    std::size_t offset = 0;  // byte offset of the failure
};

// Parses JSON text into a JSONNode tree with RapidJSON's SAX reader.
//
// Only a text that is exactly one JSON object or array (white space around it
// allowed) is accepted. Ill-formed UTF-8 in a string or a name (raw bytes, or
// an escape such as an unpaired surrogate) is replaced with U+FFFD, the rule of
// JSONNode, so that a tree read from anywhere writes text that reads back.
// Numbers must fit a double and are read with full precision. Nesting deeper
// than kMaxDepth is refused so that no later
// recursive walk of the tree can exhaust the stack. Nothing here throws.
class JSONReader {
public:
    static constexpr std::size_t kMaxDepth = 512;

    static JSONParseResult parse(std::string_view text);
    // True when parse would accept the text.
    static bool is_valid(std::string_view text);

private:
    // The reader's handler that builds the tree in place.
    class TreeBuilder;
};

}  // namespace support
