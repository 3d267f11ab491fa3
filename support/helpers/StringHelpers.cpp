#include "support/helpers/StringHelpers.h"

#include <cctype>
#include <optional>

namespace support {

std::string to_upper(std::string text) {
    for (char& c : text) {
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    return text;
}

std::string to_lower(std::string text) {
    for (char& c : text) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return text;
}

std::vector<std::string> split(const std::string& text, char delimiter) {
    std::vector<std::string> pieces;
    std::size_t start = 0;
    for (std::size_t position = text.find(delimiter); position != std::string::npos;
         position = text.find(delimiter, start)) {
        pieces.push_back(text.substr(start, position - start));
        start = position + 1;
    }
    pieces.push_back(text.substr(start));
    return pieces;
}

namespace {
struct Match {
    std::size_t position;
    std::size_t length;
};

// The earliest delimiter at or after `from`; the longest (then the later) one at a tie.
std::optional<Match> find_delimiter(const std::string& text, const std::vector<std::string>& delimiters,
                                    std::size_t from) {
    std::optional<Match> best;
    for (const std::string& delimiter : delimiters) {
        if (delimiter.empty()) {
            continue;
        }
        const std::size_t position = text.find(delimiter, from);
        if (position == std::string::npos) {
            continue;
        }
        if (!best || position < best->position || (position == best->position && delimiter.size() >= best->length)) {
            best = Match{position, delimiter.size()};
        }
    }
    return best;
}
}  // namespace

std::vector<std::string> split(const std::string& text, const std::vector<std::string>& delimiters) {
    std::optional<Match> match = find_delimiter(text, delimiters, 0);
    if (!match) {
        return {text};
    }
    std::vector<std::string> pieces;
    std::size_t start = 0;
    while (match) {
        if (match->position > start) {
            pieces.push_back(text.substr(start, match->position - start));
        }
        start = match->position + match->length;
        match = find_delimiter(text, delimiters, start);
    }
    if (start < text.size()) {
        pieces.push_back(text.substr(start));
    }
    return pieces;
}

std::string replace_all(std::string text, const std::string& search, const std::string& replacement) {
    if (search.empty()) {
        return text;
    }
    for (std::size_t position = text.find(search); position != std::string::npos;
         position = text.find(search, position + replacement.size())) {
        text.replace(position, search.size(), replacement);
    }
    return text;
}

std::string trim(const std::string& text, const std::string& characters) {
    const std::size_t first = text.find_first_not_of(characters);
    if (first == std::string::npos) {
        return {};
    }
    const std::size_t last = text.find_last_not_of(characters);
    return text.substr(first, last - first + 1);
}

std::string join(const std::vector<std::string>& items, const std::string& separator) {
    std::string text;
    for (std::size_t index = 0; index < items.size(); ++index) {
        if (index > 0) {
            text += separator;
        }
        text += items[index];
    }
    return text;
}

std::vector<std::string> transform(const std::vector<std::string>& items,
                                   const std::function<std::string(const std::string&)>& function) {
    std::vector<std::string> result(items.size());
    for (std::size_t index = 0; index < items.size(); ++index) {
        result[index] = function(items[index]);
    }
    return result;
}

namespace {
// How many continuation bytes a lead byte requires; -1 for a byte that cannot lead.
int continuation_count(unsigned char byte) {
    if (byte <= 0x7F)
        return 0;
    if (byte >= 0xC0 && byte <= 0xDF)
        return 1;
    if (byte >= 0xE0 && byte <= 0xEF)
        return 2;
    if (byte >= 0xF0 && byte <= 0xF7)
        return 3;
    return -1;
}

bool is_continuation(unsigned char byte) {
    return byte >= 0x80 && byte <= 0xBF;
}
}  // namespace

std::string sanitize_utf8(const std::string& text) {
    std::string clean;
    clean.reserve(text.size());
    std::size_t position = 0;
    while (position < text.size()) {
        const int needed = continuation_count(static_cast<unsigned char>(text[position]));
        bool complete = needed >= 0 && position + needed < text.size();
        for (int offset = 1; complete && offset <= needed; ++offset) {
            complete = is_continuation(static_cast<unsigned char>(text[position + offset]));
        }
        if (complete) {
            clean.append(text, position, needed + 1);
            position += needed + 1;
        } else {
            ++position;  // drop the lead byte only; what follows is judged on its own
        }
    }
    return clean;
}

std::string truncate_utf8(std::string text, std::size_t max_length) {
    text = sanitize_utf8(text);
    if (max_length < text.size()) {
        text.resize(max_length);
    }
    return sanitize_utf8(text);
}

std::string_view first_utf8_characters(std::string_view text, std::size_t max_characters) {
    std::size_t characters = 0;
    for (std::size_t position = 0; position < text.size(); ++position) {
        if (!is_continuation(static_cast<unsigned char>(text[position])) && characters++ == max_characters) {
            return text.substr(0, position);
        }
    }
    return text;
}

namespace {
// The length of the well-formed UTF-8 sequence at `position`, or 0 when it is ill-formed; for
// an ill-formed one, `bad` is set to the length of its maximal ill-formed part (at least 1).
std::size_t well_formed_length(std::string_view text, std::size_t position, std::size_t& bad) {
    const auto byte = [&](std::size_t offset) { return static_cast<unsigned char>(text[position + offset]); };
    const unsigned char lead = byte(0);
    if (lead < 0x80) {
        return 1;
    }
    std::size_t needed = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        needed = 1;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        needed = 2;
        low = lead == 0xE0 ? 0xA0 : 0x80;   // no overlong forms
        high = lead == 0xED ? 0x9F : 0xBF;  // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        needed = 3;
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF;  // nothing above U+10FFFF
    } else {
        bad = 1;
        return 0;
    }
    for (std::size_t offset = 1; offset <= needed; ++offset) {
        const bool inside = position + offset < text.size();
        const unsigned char next = inside ? byte(offset) : 0;
        const bool fits = offset == 1 ? next >= low && next <= high : next >= 0x80 && next <= 0xBF;
        if (!inside || !fits) {
            bad = offset;
            return 0;
        }
    }
    return needed + 1;
}
}  // namespace

bool is_valid_utf8(std::string_view text) {
    std::size_t bad = 0;
    for (std::size_t position = 0; position < text.size();) {
        const std::size_t length = well_formed_length(text, position, bad);
        if (length == 0) {
            return false;
        }
        position += length;
    }
    return true;
}

std::string to_valid_utf8(std::string_view text) {
    static const char replacement[] = "\xEF\xBF\xBD";
    std::string clean;
    clean.reserve(text.size());
    std::size_t bad = 0;
    for (std::size_t position = 0; position < text.size();) {
        const std::size_t length = well_formed_length(text, position, bad);
        if (length == 0) {
            clean += replacement;
            position += bad;
        } else {
            clean.append(text, position, length);
            position += length;
        }
    }
    return clean;
}

}  // namespace support
