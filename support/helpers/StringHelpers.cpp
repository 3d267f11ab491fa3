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
        if (!best || position < best->position ||
            (position == best->position && delimiter.size() >= best->length)) {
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
    if (byte <= 0x7F) return 0;
    if (byte >= 0xC0 && byte <= 0xDF) return 1;
    if (byte >= 0xE0 && byte <= 0xEF) return 2;
    if (byte >= 0xF0 && byte <= 0xF7) return 3;
    return -1;
}

bool is_continuation(unsigned char byte) { return byte >= 0x80 && byte <= 0xBF; }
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

}  // namespace support
