#include "Source/Platform/TextConversions.h"

#include <QString>

#include <algorithm>
#include <cstdint>

namespace Util {
namespace {

constexpr char32_t replacementCharacter = U'?';
constexpr char32_t highestCodePoint = 0x10FFFF;

bool IsHighSurrogate(char32_t unit) {
    return unit >= 0xD800 && unit <= 0xDBFF;
}

bool IsLowSurrogate(char32_t unit) {
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

void AppendUtf8(std::string& out, char32_t codePoint) {
    if (codePoint < 0x80) {
        out.push_back(static_cast<char>(codePoint));
    } else if (codePoint < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (codePoint >> 6)));
        out.push_back(static_cast<char>(0x80 | (codePoint & 0x3F)));
    } else if (codePoint < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (codePoint >> 12)));
        out.push_back(static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (codePoint & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (codePoint >> 18)));
        out.push_back(static_cast<char>(0x80 | ((codePoint >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (codePoint & 0x3F)));
    }
}

void AppendUtf16(std::wstring& out, char32_t codePoint) {
    if (codePoint < 0x10000) {
        out.push_back(static_cast<wchar_t>(codePoint));
        return;
    }
    const char32_t offset = codePoint - 0x10000;
    out.push_back(static_cast<wchar_t>(0xD800 + (offset >> 10)));
    out.push_back(static_cast<wchar_t>(0xDC00 + (offset & 0x3FF)));
}

// Length of the well-formed UTF-8 sequence at `position` and its code point; 0 when the
// sequence there is ill-formed (RFC 3629: no overlong forms, no surrogates, nothing above
// U+10FFFF, no stray continuation byte, nothing cut short).
std::size_t DecodeUtf8(const std::string& text, std::size_t position, char32_t& codePoint) {
    const auto byteAt = [&text](std::size_t index) { return static_cast<unsigned char>(text[index]); };
    const unsigned char lead = byteAt(position);
    std::size_t length = 0;
    char32_t lowest = 0;
    if (lead < 0x80) {
        codePoint = lead;
        return 1;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        lowest = 0x80;
        codePoint = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        lowest = 0x800;
        codePoint = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        lowest = 0x10000;
        codePoint = lead & 0x07;
    } else {
        return 0;
    }
    if (position + length > text.size()) {
        return 0;
    }
    for (std::size_t index = 1; index < length; ++index) {
        const unsigned char next = byteAt(position + index);
        if ((next & 0xC0) != 0x80) {
            return 0;
        }
        codePoint = (codePoint << 6) | (next & 0x3F);
    }
    if (codePoint < lowest || codePoint > highestCodePoint || (codePoint >= 0xD800 && codePoint <= 0xDFFF)) {
        return 0;
    }
    return length;
}

template <typename Text>
void ReplaceEach(Text& text, typename Text::value_type from, typename Text::value_type to) {
    std::replace(text.begin(), text.end(), from, to);
}

}  // namespace

// Replacing the offending element with "?" and converting again from the start gives the same
// text as this single pass, which emits "?" there and goes on with the next element.
std::string ToUtf8(const std::wstring& text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t index = 0; index < text.size(); ++index) {
        const char32_t element = static_cast<char32_t>(text[index]);
        if (element > 0xFFFF) {
            // A whole code point (UTF-32 element), as the platform conversions produce.
            AppendUtf8(out, element <= highestCodePoint ? element : replacementCharacter);
        } else if (IsHighSurrogate(element) && index + 1 < text.size() &&
                   IsLowSurrogate(static_cast<char32_t>(text[index + 1]))) {
            const char32_t low = static_cast<char32_t>(text[index + 1]);
            AppendUtf8(out, 0x10000 + ((element - 0xD800) << 10) + (low - 0xDC00));
            ++index;
        } else if (IsHighSurrogate(element) || IsLowSurrogate(element)) {
            out.push_back(static_cast<char>(replacementCharacter));
        } else {
            AppendUtf8(out, element);
        }
    }
    return out;
}

std::wstring ToWide(const std::string& text) {
    std::wstring out;
    out.reserve(text.size());
    std::size_t position = 0;
    while (position < text.size()) {
        char32_t codePoint = 0;
        const std::size_t length = DecodeUtf8(text, position, codePoint);
        if (length == 0) {
            out.push_back(static_cast<wchar_t>(replacementCharacter));
            ++position;
            continue;
        }
        AppendUtf16(out, codePoint);
        position += length;
    }
    return out;
}

std::string ToStdString(const QString& text) {
    return text.toStdString();
}

std::wstring ToStdWString(const QString& text) {
    return text.toStdWString();
}

void ReplaceBackslashes(std::string& text) {
    ReplaceEach(text, '\\', '/');
}

void ReplaceBackslashes(std::wstring& text) {
    ReplaceEach(text, L'\\', L'/');
}

void ReplaceSlashes(std::string& text) {
    ReplaceEach(text, '/', '\\');
}

void ReplaceSlashes(std::wstring& text) {
    ReplaceEach(text, L'/', L'\\');
}

}  // namespace Util
