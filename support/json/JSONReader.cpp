#include "support/json/JSONReader.h"

#include <rapidjson/error/en.h>
#include <rapidjson/memorystream.h>
#include <rapidjson/reader.h>
#include <rapidjson/stream.h>

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <iterator>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace support {

namespace {

// The decimal magnitude of a JSON number's text: the power of ten of its first significant digit
// (0 for 1 to 9.99, -1 for 0.1 to 0.99), clamped far beyond what a double holds.
long long decimal_magnitude(std::string_view text) {
    constexpr long long far = 1000000;
    const std::size_t e = text.find_first_of("eE");
    long long exponent = 0;
    if (e != std::string_view::npos) {
        std::string_view digits = text.substr(e + 1);
        const bool negative = !digits.empty() && digits.front() == '-';
        if (!digits.empty() && (digits.front() == '-' || digits.front() == '+')) {
            digits.remove_prefix(1);
        }
        const auto parsed = std::from_chars(digits.data(), digits.data() + digits.size(), exponent);
        if (parsed.ec != std::errc() || exponent > far) {
            exponent = far;
        }
        exponent = negative ? -exponent : exponent;
    }
    std::string_view mantissa = text.substr(0, e);
    if (!mantissa.empty() && mantissa.front() == '-') {
        mantissa.remove_prefix(1);
    }
    const std::size_t point = std::min(mantissa.find('.'), mantissa.size());
    const std::size_t first = mantissa.find_first_not_of("0.");
    if (first == std::string_view::npos) {
        return -far;  // zero
    }
    const long long position =
        first < point ? static_cast<long long>(point - first - 1) : -static_cast<long long>(first - point);
    return std::clamp(position, -far, far) + exponent;
}

// Numbers reach the tree as their text, read here with correct rounding: RapidJSON's own
// full-precision conversion reads out of bounds on some long numbers. A whole number that fits
// a 64-bit integer stays an integer; a value too large for a double is refused, one too small
// becomes 0.
// False when the number is refused; `node` is then left as it was.
bool read_number(std::string_view text, JSONNode& node) {
    const char* first = text.data();
    const char* last = first + text.size();
    if (text.find_first_of(".eE") == std::string_view::npos) {
        long long integer = 0;
        const auto parsed = std::from_chars(first, last, integer);
        if (parsed.ec == std::errc() && parsed.ptr == last) {
            node.set_integer(integer);
            return true;
        }
    }
    double value = 0.0;
    const auto parsed = std::from_chars(first, last, value);
    if (parsed.ec == std::errc::result_out_of_range) {
        if (decimal_magnitude(text) >= 0) {
            return false;
        }
        value = text.front() == '-' ? -0.0 : 0.0;
    } else if (parsed.ec != std::errc() || parsed.ptr != last) {
        return false;
    }
    node.set_number(value);
    return true;
}

// SAX handler that builds the tree. The members of every open container are
// gathered in a scratch list per nesting level, which keeps its capacity from
// one container to the next; a closed container gets exactly the room it
// needs, so building the tree does not keep regrowing child lists. A member of
// an object is made when its key comes (so the key is not copied twice); its
// value then fills it in.
}  // namespace

class JSONReader::TreeBuilder {
public:
    explicit TreeBuilder(JSONNode& root) : root_(root) {}

    bool too_deep() const { return too_deep_; }
    bool too_big() const { return too_big_; }

    bool Null() {
        slot(JSONType::Null);
        return true;
    }
    bool Bool(bool value) {
        slot(JSONType::Bool).set_bool(value);
        return true;
    }
    bool Int(int value) { return Int64(value); }
    bool Uint(unsigned value) { return Int64(value); }
    bool Int64(std::int64_t value) {
        slot(JSONType::Number).set_integer(value);
        return true;
    }
    bool Uint64(std::uint64_t value) {
        if (value > static_cast<std::uint64_t>(std::numeric_limits<long long>::max())) {
            return Double(static_cast<double>(value));
        }
        return Int64(static_cast<long long>(value));
    }
    bool Double(double value) {
        slot(JSONType::Number).set_number(value);
        return true;
    }
    bool RawNumber(const char* text, rapidjson::SizeType length, bool) {
        if (!read_number(std::string_view(text, length), slot(JSONType::Number))) {
            too_big_ = true;
            return false;
        }
        return true;
    }
    bool String(const char* text, rapidjson::SizeType length, bool) {
        slot(JSONType::String).set_string(std::string_view(text, length));
        return true;
    }
    bool Key(const char* text, rapidjson::SizeType length, bool) {
        levels_[depth_ - 1].emplace_back(JSONType::Null, std::string_view(text, length));
        return true;
    }
    bool StartObject() { return open(JSONType::Object); }
    bool EndObject(rapidjson::SizeType) { return close(); }
    bool StartArray() { return open(JSONType::Array); }
    bool EndArray(rapidjson::SizeType) { return close(); }

private:
    // The node for the next value: the root when no container is open, the member its key made
    // inside an object, a new element inside an array.
    JSONNode& slot(JSONType type) {
        if (depth_ == 0) {
            // A scalar root is refused by the caller after the parse.
            root_ = JSONNode(type);
            return root_;
        }
        std::vector<JSONNode>& members = levels_[depth_ - 1];
        if (objects_[depth_ - 1]) {
            JSONNode& member = members.back();
            if (type != JSONType::Null) {
                member.change_type(type);
            }
            return member;
        }
        members.emplace_back(type);
        return members.back();
    }

    bool open(JSONType type) {
        if (depth_ >= JSONReader::kMaxDepth) {
            too_deep_ = true;
            return false;
        }
        slot(type);
        ++depth_;
        if (levels_.size() < depth_) {
            levels_.emplace_back();
            objects_.push_back(false);
        }
        levels_[depth_ - 1].clear();
        objects_[depth_ - 1] = type == JSONType::Object;
        return true;
    }

    // The container that closes is the last node of the level around it (or the root).
    bool close() {
        std::vector<JSONNode>& members = levels_[depth_ - 1];
        --depth_;
        JSONNode& container = depth_ == 0 ? root_ : levels_[depth_ - 1].back();
        JSONNode::Children& children = container.children();
        children.reserve(members.size());
        std::move(members.begin(), members.end(), std::back_inserter(children));
        members.clear();
        return true;
    }

    JSONNode& root_;
    std::size_t depth_ = 0;
    std::vector<std::vector<JSONNode>> levels_;
    std::vector<bool> objects_;
    bool too_deep_ = false;
    bool too_big_ = false;
};

namespace {

// The recursive parse is bounded by kMaxDepth: the handler refuses a deeper
// container before the reader descends into it. Numbers come as their text and
// are read with full precision (read_number), so that every number the writer
// produces reads back to the same double. Text is taken as it comes; the tree
// replaces ill-formed UTF-8 (raw bytes, or escapes such as an unpaired
// surrogate) with U+FFFD.
constexpr unsigned kParseFlags = rapidjson::kParseNumbersAsStringsFlag;

std::optional<unsigned> hex4(std::string_view text, std::size_t position) {
    if (position + 4 > text.size()) {
        return std::nullopt;
    }
    unsigned value = 0;
    const auto [end, error] = std::from_chars(text.data() + position, text.data() + position + 4, value, 16);
    if (error != std::errc() || end != text.data() + position + 4) {
        return std::nullopt;
    }
    return value;
}

bool is_surrogate(unsigned unit, unsigned first) {
    return unit >= first && unit <= first + 0x3FF;
}

// Whether the "\\u" escape at the position is a lone surrogate: a high one that no low one
// follows, or a low one on its own. `length` is set to the length of what is stepped over.
bool is_lone_surrogate_at(std::string_view text, std::size_t position, std::size_t& length) {
    length = 2;
    const std::optional<unsigned> unit = hex4(text, position + 2);
    if (!unit || (*unit & 0xF800) != 0xD800) {
        return false;
    }
    length = 6;
    const std::optional<unsigned> next =
        text.substr(position + 6, 2) == "\\u" ? hex4(text, position + 8) : std::nullopt;
    if (is_surrogate(*unit, 0xD800) && next && is_surrogate(*next, 0xDC00)) {
        length = 12;
        return false;
    }
    return true;
}

// The position of the first escape of a lone surrogate at or after `from`, or npos. Other
// escapes are stepped over whole, so an escaped backslash is never taken for the start of one.
std::size_t find_lone_surrogate(std::string_view text, std::size_t from) {
    for (std::size_t i = text.find('\\', from); i != std::string_view::npos && i + 1 < text.size();
         i = text.find('\\', i)) {
        std::size_t length = 2;
        if (text[i + 1] == 'u' && is_lone_surrogate_at(text, i, length)) {
            return i;
        }
        i += length;
    }
    return std::string_view::npos;
}

// The text with every escape of a lone surrogate rewritten as the escape of U+FFFD, the one rule
// for ill-formed text; the reader would refuse the first kind and decode the second into bytes
// that are not UTF-8. Both escapes are six characters long, so offsets into the text stay valid.
// Empty when the text holds none, so the usual text is not copied.
std::string with_lone_surrogates_replaced(std::string_view text) {
    std::size_t lone = find_lone_surrogate(text, 0);
    if (lone == std::string_view::npos) {
        return {};
    }
    std::string out;
    out.reserve(text.size());
    std::size_t copied = 0;
    while (lone != std::string_view::npos) {
        out.append(text.substr(copied, lone - copied));
        out.append("\\uFFFD");
        copied = lone + 6;
        lone = find_lone_surrogate(text, copied);
    }
    out.append(text.substr(copied));
    return out;
}

struct TreeParse {
    rapidjson::ParseResult result;
    bool too_deep = false;
    bool too_big = false;
    std::size_t consumed = 0;
};

}  // namespace

JSONParseResult JSONReader::parse(std::string_view text) {
    JSONParseResult result;
    const std::string repaired = with_lone_surrogates_replaced(text);
    if (!repaired.empty()) {
        text = repaired;
    }
    JSONNode tree;
    TreeParse parse;
    {
        TreeBuilder builder(tree);
        // The reader decodes strings in place in a copy of the text, which is cheaper than
        // gathering each one aside; the copy ends in a NUL, where the reader stops.
        std::string buffer(text);
        rapidjson::InsituStringStream stream(buffer.data());
        rapidjson::Reader reader;
        parse.result = reader.Parse<kParseFlags | rapidjson::kParseInsituFlag>(stream, builder);
        parse.too_deep = builder.too_deep();
        parse.too_big = builder.too_big();
        parse.consumed = stream.Tell();
    }
    const rapidjson::ParseResult& parsed = parse.result;

    if (parsed.IsError()) {
        result.offset = parsed.Offset();
        result.error = parse.too_deep  ? "nesting too deep"
                       : parse.too_big ? "number too big for a double"
                                       : rapidjson::GetParseError_En(parsed.Code());
        return result;
    }
    if (parse.consumed != text.size()) {
        // The reader stops at a NUL byte; anything after it is not JSON.
        result.offset = parse.consumed;
        result.error = "unexpected NUL character";
        return result;
    }
    if (!tree.is_container()) {
        result.error = "the text is not a JSON object or array";
        return result;
    }
    result.node = std::move(tree);
    result.ok = true;
    return result;
}

bool JSONReader::is_valid(std::string_view text) {
    return parse(text).ok;
}

}  // namespace support
