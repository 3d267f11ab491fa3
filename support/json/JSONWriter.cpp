#include "support/json/JSONWriter.h"

#include "support/helpers/StringHelpers.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace support {

namespace {

void append_integer(std::string& out, long long value) {
    char buffer[32];
    auto result = std::to_chars(buffer, buffer + sizeof(buffer), value);
    out.append(buffer, result.ptr);
}

void append_six_decimals(std::string& out, double value) {
    if (value == std::trunc(value)) {
        char buffer[400];
        int length = std::snprintf(buffer, sizeof(buffer), "%.0f", value);
        out.append(buffer, static_cast<std::size_t>(length));
        return;
    }
    char buffer[400];
    int length = std::snprintf(buffer, sizeof(buffer), "%.6f", value);
    while (length > 0 && buffer[length - 1] == '0') {
        --length;
    }
    if (length > 0 && buffer[length - 1] == '.') {
        --length;
    }
    std::string_view text(buffer, static_cast<std::size_t>(length));
    if (text == "-0" || text.empty()) {
        text = "0";
    }
    out.append(text);
}

// The shortest text that reads back to the same double; whole values below
// 1e21 keep the plain digit form (3, -2, 100000000000000000000).
void append_shortest(std::string& out, double value) {
    char buffer[64];
    const bool whole = value == std::trunc(value) && std::fabs(value) < 1e21;
    const auto result = whole ? std::to_chars(buffer, buffer + sizeof(buffer), value, std::chars_format::fixed)
                              : std::to_chars(buffer, buffer + sizeof(buffer), value);
    out.append(buffer, result.ptr);
}

void append_double(std::string& out, double value, NumberForm form) {
    if (!std::isfinite(value) || value == 0.0) {
        out += '0';
        return;
    }
    if (form == NumberForm::SixDecimals) {
        append_six_decimals(out, value);
    } else {
        append_shortest(out, value);
    }
}

void append_number(std::string& out, const JSONNode& node, NumberForm form) {
    if (node.is_integral()) {
        append_integer(out, node.as_int());
    } else {
        append_double(out, node.as_float(), form);
    }
}

}  // namespace

void JSONWriter::append_scalar(std::string& out, const JSONNode& node, NumberForm form) {
    switch (node.type()) {
    case JSONType::Null:
        out += "null";
        break;
    case JSONType::String:
        out += '"';
        // A tree holds only well-formed text, so it is escaped without being checked again.
        append_escaped_valid(out, node.text());
        out += '"';
        break;
    case JSONType::Number:
        append_number(out, node, form);
        break;
    case JSONType::Bool:
        out += node.as_bool() ? "true" : "false";
        break;
    default:
        break;
    }
}

void JSONWriter::append_plain(std::string& out, const JSONNode& node, NumberForm form) {
    if (!node.is_container()) {
        append_scalar(out, node, form);
        return;
    }
    const bool object = node.is_object();
    out += object ? '{' : '[';
    bool first = true;
    for (const JSONNode& child : node) {
        if (!first) {
            out += ',';
        }
        first = false;
        if (object) {
            out += '"';
            append_escaped_valid(out, child.name());
            out += "\":";
        }
        append_plain(out, child, form);
    }
    out += object ? '}' : ']';
}

void JSONWriter::append_formatted(std::string& out, const JSONNode& node, std::size_t depth, NumberForm form) {
    if (!node.is_container()) {
        append_scalar(out, node, form);
        return;
    }
    const bool object = node.is_object();
    out += object ? '{' : '[';
    if (node.empty()) {
        out += object ? '}' : ']';
        return;
    }
    bool first = true;
    for (const JSONNode& child : node) {
        if (!first) {
            out += ',';
        }
        first = false;
        out += '\n';
        out.append(depth + 1, '\t');
        if (object) {
            out += '"';
            append_escaped_valid(out, child.name());
            out += "\" : ";
        }
        append_formatted(out, child, depth + 1, form);
    }
    out += '\n';
    out.append(depth, '\t');
    out += object ? '}' : ']';
}

std::string JSONWriter::write(const JSONNode& node, NumberForm form) {
    std::string out;
    append_plain(out, node, form);
    return out;
}

std::string JSONWriter::write_formatted(const JSONNode& node, NumberForm form) {
    std::string out;
    append_formatted(out, node, 0, form);
    return out;
}

std::string JSONWriter::format_double(double value, NumberForm form) {
    std::string out;
    append_double(out, value, form);
    return out;
}

std::string JSONWriter::format_number(const JSONNode& number) {
    std::string out;
    append_number(out, number, NumberForm::Shortest);
    return out;
}

void JSONWriter::append_escaped(std::string& out, const std::string& text) {
    if (!is_valid_utf8(text)) {
        // Text from outside a tree: written the way a tree would hold it.
        append_escaped(out, to_valid_utf8(text));
        return;
    }
    append_escaped_valid(out, text);
}

void JSONWriter::append_escaped_valid(std::string& out, std::string_view text) {
    static const char hex[] = "0123456789abcdef";
    // Runs of characters that need no escape are appended whole.
    std::size_t run = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte >= 0x20 && byte != '"' && byte != '\\') {
            continue;
        }
        out.append(text.substr(run, i - run));
        run = i + 1;
        switch (byte) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\b':
            out += "\\b";
            break;
        case '\f':
            out += "\\f";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            out += "\\u00";
            out += hex[byte >> 4];
            out += hex[byte & 0xF];
        }
    }
    out.append(text.substr(run));
}

}  // namespace support
