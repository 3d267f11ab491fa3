#include "Source/Light/SdkLogRedaction.h"

#include "support/http/LogRedaction.h"

#include <cstddef>
#include <string_view>

namespace Qir {
namespace {

constexpr std::string_view apiPrefix = "/api/";
constexpr std::size_t minimumPathKeyLength = 8;
constexpr std::string_view keyHeaderName = "qir-application-key";

bool IsWordCharacter(char character) {
    return (character >= 'a' && character <= 'z') || (character >= 'A' && character <= 'Z') ||
           (character >= '0' && character <= '9') || character == '_';
}

bool IsKeyCharacter(char character) {
    return IsWordCharacter(character) || character == '-';
}

char AsciiLower(char character) {
    return character >= 'A' && character <= 'Z' ? static_cast<char>(character - 'A' + 'a') : character;
}

std::size_t FindIgnoringCase(const std::string& text, std::string_view name, std::size_t from) {
    for (std::size_t start = from; start + name.size() <= text.size(); ++start) {
        std::size_t matched = 0;
        while (matched < name.size() && AsciiLower(text[start + matched]) == name[matched]) {
            ++matched;
        }
        if (matched == name.size()) {
            return start;
        }
    }
    return std::string::npos;
}

std::size_t KeyRunEnd(const std::string& text, std::size_t start) {
    while (start < text.size() && IsKeyCharacter(text[start])) {
        ++start;
    }
    return start;
}

// Copies the text with each [keyStart, keyEnd) range the finder reports replaced by the mask. The
// finder gets the offset to search from and returns false when no further key is found.
template <typename KeyFinder>
std::string MaskKeys(const std::string& text, KeyFinder findKey) {
    std::string masked;
    std::size_t copied = 0;
    std::size_t keyStart = 0;
    std::size_t keyEnd = 0;
    while (findKey(copied, keyStart, keyEnd)) {
        masked.append(text, copied, keyStart - copied);
        masked += support::redaction_mask;
        copied = keyEnd;
    }
    masked.append(text, copied, std::string::npos);
    return masked;
}

std::string MaskPathKeys(const std::string& text) {
    return MaskKeys(text, [&text](std::size_t from, std::size_t& keyStart, std::size_t& keyEnd) {
        for (std::size_t prefix = text.find(apiPrefix, from); prefix != std::string::npos;
             prefix = text.find(apiPrefix, prefix + 1)) {
            keyStart = prefix + apiPrefix.size();
            keyEnd = KeyRunEnd(text, keyStart);
            if (keyEnd - keyStart >= minimumPathKeyLength) {
                return true;
            }
        }
        return false;
    });
}

// The key follows the separator (the non-word characters after the header name). With no key
// character after it, the separator's last '-' is taken as the key, since '-' is both.
std::string MaskHeaderKeys(const std::string& text) {
    return MaskKeys(text, [&text](std::size_t from, std::size_t& keyStart, std::size_t& keyEnd) {
        for (std::size_t name = FindIgnoringCase(text, keyHeaderName, from); name != std::string::npos;
             name = FindIgnoringCase(text, keyHeaderName, name + 1)) {
            const std::size_t separatorStart = name + keyHeaderName.size();
            std::size_t separatorEnd = separatorStart;
            while (separatorEnd < text.size() && !IsWordCharacter(text[separatorEnd])) {
                ++separatorEnd;
            }
            keyStart = separatorEnd;
            keyEnd = KeyRunEnd(text, keyStart);
            if (keyEnd > keyStart) {
                return true;
            }
            const std::size_t lastDash = text.find_last_of('-', separatorEnd - 1);
            if (lastDash != std::string::npos && lastDash >= separatorStart) {
                keyStart = lastDash;
                keyEnd = lastDash + 1;
                return true;
            }
        }
        return false;
    });
}

}  // namespace

std::string RedactSdkLogMessage(const std::string& message) {
    return MaskHeaderKeys(MaskPathKeys(support::redact_body(message)));
}

}  // namespace Qir
