#include "Source/Platform/LogText.h"

#include <algorithm>
#include <cstdio>

namespace Util {

namespace {

constexpr std::string_view kCutMarker = "...";

// The escape for the byte at `text[index]`, or empty when it stands for itself. `width` is set to
// the number of input bytes the escape covers.
std::string EscapeAt(std::string_view text, std::size_t index, std::size_t& width) {
    const auto byte = static_cast<unsigned char>(text[index]);
    width = 1;
    switch (byte) {
    case '\n':
        return "\\n";
    case '\r':
        return "\\r";
    case '\t':
        return "\\t";
    case '\\':
        return "\\\\";
    default:
        break;
    }
    char escape[16];
    if (byte < 0x20 || byte == 0x7F) {
        std::snprintf(escape, sizeof(escape), "\\x%02X", byte);
        return escape;
    }
    // U+0080..U+009F (C1 controls, among them the one-byte CSI) are 0xC2 0x80..0x9F in UTF-8.
    if (byte == 0xC2 && index + 1 < text.size()) {
        const auto next = static_cast<unsigned char>(text[index + 1]);
        if (next >= 0x80 && next <= 0x9F) {
            width = 2;
            std::snprintf(escape, sizeof(escape), "\\u%04X", next);
            return escape;
        }
    }
    return {};
}

// Bytes of the UTF-8 sequence that starts with `lead` (1 for anything that is not a lead byte).
std::size_t SequenceLength(unsigned char lead) {
    if (lead >= 0xF0 && lead <= 0xF4)
        return 4;
    if (lead >= 0xE0)
        return lead <= 0xEF ? 3 : 1;
    if (lead >= 0xC2)
        return 2;
    return 1;
}

}  // namespace

std::string LogText::Escaped(std::string_view text, std::size_t maxBytes) {
    std::string result;
    const std::size_t room = maxBytes > kCutMarker.size() ? maxBytes - kCutMarker.size() : 0;
    std::size_t cutAt = 0;  // the longest whole-piece prefix that leaves room for the marker
    for (std::size_t index = 0; index < text.size();) {
        std::size_t width = 1;
        std::string piece = EscapeAt(text, index, width);
        if (piece.empty()) {
            width = std::min(SequenceLength(static_cast<unsigned char>(text[index])), text.size() - index);
            piece.assign(text.substr(index, width));
        }
        if (result.size() + piece.size() > maxBytes) {
            result.resize(cutAt);
            result += kCutMarker;
            return result;
        }
        result += piece;
        if (result.size() <= room)
            cutAt = result.size();
        index += width;
    }
    return result;
}

}  // namespace Util
