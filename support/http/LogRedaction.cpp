#include "support/http/LogRedaction.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <string_view>
#include <vector>

namespace support {

namespace {

std::string lowered(std::string_view text) {
    std::string result(text);
    std::transform(result.begin(), result.end(), result.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return result;
}

// A member whose string value is a secret; "owner" holds the key of the application that
// streams to a group.
bool names_secret(std::string_view name) {
    static constexpr std::array<std::string_view, 8> markers{"key",    "token", "password", "passwd",
                                                             "secret", "user",  "auth",     "owner"};
    const std::string name_lowered = lowered(name);
    return std::any_of(markers.begin(), markers.end(),
                       [&](std::string_view marker) { return name_lowered.find(marker) != std::string::npos; });
}

// An object whose member names are secrets: the application list ("whitelist") is keyed by the
// applications' keys.
bool names_secret_container(std::string_view name) {
    return lowered(name) == "whitelist";
}

bool is_public_api_root(std::string_view segment) {
    return segment.empty() || segment == "config" || segment == "nouser";
}

std::string redact_api_user(const std::string& url) {
    const std::string_view api_root = "/api/";
    const size_t query = std::min(url.find_first_of("?#"), url.size());
    const size_t root = lowered(url).find(api_root);
    if (root == std::string::npos || root > query) {
        return url;
    }
    // "/api//KEY" reaches the same resource on a server that merges slashes.
    const size_t start = std::min(url.find_first_not_of('/', root + api_root.size()), query);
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
    result.reserve(body.size());
    // Per open container: whether its member names are secrets.
    std::vector<bool> secret_names;
    std::string_view last_name;
    bool secret_value_next = false;
    size_t position = 0;
    while (position < body.size()) {
        const char c = body[position];
        if (c != '"') {
            if (c == '{' || c == '[') {
                secret_names.push_back(c == '{' && names_secret_container(last_name));
            } else if ((c == '}' || c == ']') && !secret_names.empty()) {
                secret_names.pop_back();
            }
            if (!std::isspace(static_cast<unsigned char>(c)) && c != ':') {
                secret_value_next = false;
                last_name = {};
            }
            result += c;
            ++position;
            continue;
        }
        // A string; an unterminated one (a cut-off body) runs to the end.
        const size_t end = std::min(string_end(body, position), body.size());
        const std::string_view text = std::string_view(body).substr(position + 1, end - position - 1);
        const size_t after = skip_spaces(body, end + 1);
        const bool is_name = after < body.size() && body[after] == ':';
        const bool masked = is_name ? !secret_names.empty() && secret_names.back() : secret_value_next;
        result += '"';
        result.append(masked ? std::string_view(redaction_mask) : text);
        if (end < body.size()) {
            result += '"';
        }
        secret_value_next = is_name && names_secret(text);
        last_name = is_name ? text : std::string_view();
        position = end + 1;
    }
    return result;
}

}  // namespace support
