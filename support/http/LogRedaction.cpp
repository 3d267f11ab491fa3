#include "support/http/LogRedaction.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <string_view>

namespace support {

namespace {

bool names_secret(std::string_view name) {
    static constexpr std::array<std::string_view, 7> markers{"key", "token", "password", "passwd",
                                                             "secret", "user", "auth"};
    std::string lowered(name);
    std::transform(lowered.begin(), lowered.end(), lowered.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return std::any_of(markers.begin(), markers.end(),
                       [&](std::string_view marker) { return lowered.find(marker) != std::string::npos; });
}

bool is_public_api_root(std::string_view segment) {
    return segment.empty() || segment == "config" || segment == "nouser";
}

std::string redact_api_user(const std::string& url) {
    const std::string_view api_root = "/api/";
    const size_t query = std::min(url.find_first_of("?#"), url.size());
    const size_t root = url.find(api_root);
    if (root == std::string::npos || root > query) {
        return url;
    }
    const size_t start = root + api_root.size();
    size_t end = std::min(url.find('/', start), query);
    if (is_public_api_root(std::string_view(url).substr(start, end - start))) {
        return url;
    }
    return url.substr(0, start) + redaction_mask + url.substr(end);
}

std::string redact_query(const std::string& url) {
    const size_t query = url.find('?');
    if (query == std::string::npos) {
        return url;
    }
    std::string result = url.substr(0, query);
    size_t position = query;
    while (position < url.size() && url[position] != '#') {
        const size_t next = std::min(url.find_first_of("&#", position + 1), url.size());
        const std::string_view parameter = std::string_view(url).substr(position, next - position);
        const size_t equals = parameter.find('=');
        if (equals != std::string_view::npos && names_secret(parameter.substr(1, equals - 1))) {
            result.append(parameter.substr(0, equals + 1));
            result += redaction_mask;
        } else {
            result.append(parameter);
        }
        position = next;
    }
    result.append(url, position, std::string::npos);
    return result;
}

// End of the JSON string that opens at `start` (the index of its closing quote), or npos.
size_t string_end(const std::string& text, size_t start) {
    for (size_t i = start + 1; i < text.size(); ++i) {
        if (text[i] == '\\') {
            ++i;
        } else if (text[i] == '"') {
            return i;
        }
    }
    return std::string::npos;
}

size_t skip_spaces(const std::string& text, size_t position) {
    while (position < text.size() && std::isspace(static_cast<unsigned char>(text[position]))) {
        ++position;
    }
    return position;
}

}  // namespace

std::string redact_url(const std::string& url) {
    return redact_query(redact_api_user(url));
}

std::string redact_body(const std::string& body) {
    std::string result;
    size_t copied = 0;
    size_t position = body.find('"');
    while (position != std::string::npos) {
        const size_t name_end = string_end(body, position);
        if (name_end == std::string::npos) {
            break;
        }
        size_t next = name_end + 1;
        const size_t colon = skip_spaces(body, next);
        if (colon < body.size() && body[colon] == ':' &&
            names_secret(std::string_view(body).substr(position + 1, name_end - position - 1))) {
            const size_t value = skip_spaces(body, colon + 1);
            if (value < body.size() && body[value] == '"') {
                // An unterminated value (a cut-off body) is masked to the end.
                const size_t value_end = std::min(string_end(body, value), body.size());
                result.append(body, copied, value + 1 - copied);
                result += redaction_mask;
                copied = value_end;
                if (value_end == body.size()) {
                    break;
                }
                next = value_end + 1;
            }
        }
        position = body.find('"', next);
    }
    result.append(body, copied, std::string::npos);
    return result;
}

}  // namespace support
