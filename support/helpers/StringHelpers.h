#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace support {

// Every byte through the C library's toupper / tolower (current C locale).
std::string to_upper(std::string text);
std::string to_lower(std::string text);

// Pieces between the delimiter character, empty pieces kept: n delimiters give n + 1 pieces.
std::vector<std::string> split(const std::string& text, char delimiter);
// Pieces between any of the delimiters (the longest one wins where several start at the same
// place), empty pieces dropped. Without any match the list holds the whole text.
std::vector<std::string> split(const std::string& text, const std::vector<std::string>& delimiters);

// Every occurrence replaced; inserted text is not searched again. An empty search text leaves
// the text unchanged.
std::string replace_all(std::string text, const std::string& search, const std::string& replacement);

// Without leading and trailing characters of `characters`.
std::string trim(const std::string& text, const std::string& characters);

std::string join(const std::vector<std::string>& items, const std::string& separator);

std::vector<std::string> transform(const std::vector<std::string>& items,
                                   const std::function<std::string(const std::string&)>& function);

// Without incomplete or stray UTF-8 bytes (a structural check of lead and continuation bytes).
std::string sanitize_utf8(const std::string& text);
// Clean UTF-8 of at most `max_length` bytes; a character cut by the limit disappears whole.
std::string truncate_utf8(std::string text, std::size_t max_length);
// The first `max_characters` characters of UTF-8 text (all of it when it has no more); bytes that
// begin no character count with the character before them.
std::string_view first_utf8_characters(std::string_view text, std::size_t max_characters);

// Strict UTF-8 (no overlong forms, no surrogate code points, nothing above U+10FFFF), the form
// the JSON reader accepts.
bool is_valid_utf8(std::string_view text);
// The text with every ill-formed sequence replaced by U+FFFD (one per maximal ill-formed part).
std::string to_valid_utf8(std::string_view text);

}  // namespace support
