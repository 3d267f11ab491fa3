#include "qirsdk/upnp/SsdpReplyMatcher.h"

namespace qirsdk {

namespace {

constexpr std::string_view location_start = "LOCATION: http://";
constexpr std::string_view server_start = "SERVER:";
constexpr std::string_view server_token = "Vantrel/";
constexpr std::string_view st_start = "ST:";
constexpr std::string_view usn_start = "USN: uuid:";
constexpr std::string_view rootdevice_end = "::upnp:rootdevice";
constexpr std::string_view bridge_id_start = "qir-bridgeid:";
constexpr std::size_t mac_length = 12;

bool is_line_break(char c) {
    return c == '\r' || c == '\n';
}

// "." of the patterns: any byte but CR and LF. The first line break at or after `from`.
std::size_t line_end(std::string_view text, std::size_t from) {
    while (from < text.size() && !is_line_break(text[from])) {
        ++from;
    }
    return from;
}

bool crlf_at(std::string_view text, std::size_t at) {
    return at + 1 < text.size() && text[at] == '\r' && text[at + 1] == '\n';
}

bool starts_with_at(std::string_view text, std::size_t at, std::string_view prefix) {
    return at <= text.size() && text.substr(at).substr(0, prefix.size()) == prefix;
}

bool is_letter_or_digit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// "\s" of the patterns.
bool is_white_space(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

std::size_t skip_white_space(std::string_view text, std::size_t from) {
    while (from < text.size() && is_white_space(text[from])) {
        ++from;
    }
    return from;
}

// "-" then 12 letters or digits then "::upnp:rootdevice", starting at `dash`, ending by `limit`.
bool is_mac_and_rootdevice(std::string_view text, std::size_t dash, std::size_t limit) {
    if (dash + 1 + mac_length + rootdevice_end.size() > limit || text[dash] != '-') {
        return false;
    }
    for (std::size_t i = dash + 1; i < dash + 1 + mac_length; ++i) {
        if (!is_letter_or_digit(text[i])) {
            return false;
        }
    }
    return text.substr(dash + 1 + mac_length, rootdevice_end.size()) == rootdevice_end;
}

}  // namespace

bool SsdpReplyMatcher::match_location_and_server(std::string_view text, std::size_t start, Match& match,
                                                 std::size_t& next) {
    // "(.+):.+\r\n": the host runs up to the last colon that has something after it on the line.
    const std::size_t host_start = start + location_start.size();
    const std::size_t location_end = line_end(text, host_start);
    if (!crlf_at(text, location_end) || location_end < host_start + 3) {
        return false;
    }
    std::size_t colon = location_end - 2;
    while (colon > host_start && text[colon] != ':') {
        --colon;
    }
    if (colon == host_start) {
        return false;
    }
    match.host = std::string(text.substr(host_start, colon - host_start));

    // "SERVER:.+Vantrel/(.+)\r\n": the version follows the last token that has something before
    // it and after it on the line.
    const std::size_t server = location_end + 2;
    if (!starts_with_at(text, server, server_start)) {
        return false;
    }
    const std::size_t after_name = server + server_start.size();
    const std::size_t server_end = line_end(text, after_name);
    if (!crlf_at(text, server_end) || server_end < after_name + 1 + server_token.size() + 1) {
        return false;
    }
    std::size_t token = server_end - server_token.size() - 1;
    while (token > after_name && text.substr(token, server_token.size()) != server_token) {
        --token;
    }
    if (token == after_name) {
        return false;
    }
    match.api_version = std::string(text.substr(token + server_token.size(), server_end - token - server_token.size()));
    next = server_end + 2;
    return true;
}

std::optional<SsdpReplyMatcher::Match> SsdpReplyMatcher::match_rootdevice_reply(std::string_view text,
                                                                                std::size_t start) {
    Match match;
    std::size_t st = 0;
    if (!match_location_and_server(text, start, match, st) || !starts_with_at(text, st, st_start)) {
        return std::nullopt;
    }
    const std::size_t st_end = line_end(text, st + st_start.size());
    if (st_end == st + st_start.size() || !crlf_at(text, st_end)) {
        return std::nullopt;
    }
    // "USN: uuid:.+-(MAC)::upnp:rootdevice": the last such ending on the line, with something
    // between "uuid:" and the dash. Nothing has to follow it on the line.
    const std::size_t usn = st_end + 2;
    if (!starts_with_at(text, usn, usn_start)) {
        return std::nullopt;
    }
    const std::size_t uuid = usn + usn_start.size();
    const std::size_t usn_end = line_end(text, uuid);
    const std::size_t tail_length = 1 + mac_length + rootdevice_end.size();
    if (usn_end < uuid + 1 + tail_length) {
        return std::nullopt;
    }
    std::size_t dash = usn_end - tail_length;
    while (dash > uuid && !is_mac_and_rootdevice(text, dash, usn_end)) {
        --dash;
    }
    if (dash == uuid) {
        return std::nullopt;
    }
    match.mac = std::string(text.substr(dash + 1, mac_length));
    match.end = dash + tail_length;
    // "(\r\nqir-bridgeid:\s*([0-9a-zA-Z]*))?"
    if (crlf_at(text, match.end) && starts_with_at(text, match.end + 2, bridge_id_start)) {
        const std::size_t value = skip_white_space(text, match.end + 2 + bridge_id_start.size());
        std::size_t value_end = value;
        while (value_end < text.size() && is_letter_or_digit(text[value_end])) {
            ++value_end;
        }
        match.has_bridge_id = true;
        match.bridge_id = std::string(text.substr(value, value_end - value));
        match.end = value_end;
    }
    return match;
}

std::optional<SsdpReplyMatcher::Match> SsdpReplyMatcher::match_bridge_id_reply(std::string_view text,
                                                                               std::size_t start) {
    Match match;
    std::size_t id_line = 0;
    if (!match_location_and_server(text, start, match, id_line) || !starts_with_at(text, id_line, bridge_id_start)) {
        return std::nullopt;
    }
    // "qir-bridgeid:\s*([0-9a-zA-Z].+)\r\n"
    const std::size_t value = skip_white_space(text, id_line + bridge_id_start.size());
    if (value >= text.size() || !is_letter_or_digit(text[value])) {
        return std::nullopt;
    }
    const std::size_t value_end = line_end(text, value + 1);
    if (value_end == value + 1 || !crlf_at(text, value_end)) {
        return std::nullopt;
    }
    match.has_bridge_id = true;
    match.bridge_id = std::string(text.substr(value, value_end - value));
    match.end = value_end + 2;
    return match;
}

std::optional<SsdpReplyMatcher::Match> SsdpReplyMatcher::find_first(std::string_view text, std::size_t from,
                                                                     MatchAt match_at) {
    for (std::size_t start = text.find(location_start, from); start != std::string_view::npos;
         start = text.find(location_start, start + 1)) {
        if (auto match = match_at(text, start)) {
            return match;
        }
    }
    return std::nullopt;
}

std::optional<SsdpReplyMatcher::Match> SsdpReplyMatcher::find_rootdevice_reply(std::string_view text,
                                                                               std::size_t from) {
    return find_first(text, from, &match_rootdevice_reply);
}

std::optional<SsdpReplyMatcher::Match> SsdpReplyMatcher::find_bridge_id_reply(std::string_view text,
                                                                              std::size_t from) {
    return find_first(text, from, &match_bridge_id_reply);
}

}  // namespace qirsdk
