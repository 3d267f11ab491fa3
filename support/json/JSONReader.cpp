#include "support/json/JSONReader.h"

#include <rapidjson/error/en.h>
#include <rapidjson/memorystream.h>
#include <rapidjson/reader.h>

#include <algorithm>
#include <charconv>
#include <optional>
#include <string>
#include <cstdint>
#include <iterator>
#include <limits>
#include <vector>

namespace support {

namespace {

// SAX handler that builds the tree. The members of every open container are
// gathered in a scratch list per nesting level, which keeps its capacity from
// one container to the next; a closed container gets exactly the room it
// needs, so building the tree does not keep regrowing child lists.
class TreeBuilder {
public:
    explicit TreeBuilder(JSONNode& root)
        : root_(root)
    {
    }

    bool too_deep() const { return too_deep_; }

    bool Null() { return add(JSONNode::make_null()); }
    bool Bool(bool value) { return add(JSONNode::make_bool({}, value)); }
    bool Int(int value) { return add(JSONNode::make_integer({}, value)); }
    bool Uint(unsigned value) { return add(JSONNode::make_integer({}, value)); }
    bool Int64(std::int64_t value) { return add(JSONNode::make_integer({}, value)); }
    bool Uint64(std::uint64_t value)
    {
        if (value > static_cast<std::uint64_t>(std::numeric_limits<long long>::max())) {
            return add(JSONNode::make_number({}, static_cast<double>(value)));
        }
        return add(JSONNode::make_integer({}, static_cast<long long>(value)));
    }
    bool Double(double value) { return add(JSONNode::make_number({}, value)); }
    bool RawNumber(const char*, rapidjson::SizeType, bool) { return false; }
    bool String(const char* text, rapidjson::SizeType length, bool)
    {
        return add(JSONNode::make_string({}, std::string(text, length)));
    }
    bool Key(const char* text, rapidjson::SizeType length, bool)
    {
        key_.assign(text, length);
        return true;
    }
    bool StartObject() { return open(JSONType::Object); }
    bool EndObject(rapidjson::SizeType) { return close(); }
    bool StartArray() { return open(JSONType::Array); }
    bool EndArray(rapidjson::SizeType) { return close(); }

private:
    struct Open {
        JSONType type;
        std::string name;
    };

    bool add(JSONNode&& node)
    {
        if (open_.empty()) {
            // A scalar root; refused by the caller after the parse.
            root_ = std::move(node);
            return true;
        }
        if (open_.back().type == JSONType::Object) {
            node.set_name(key_);
        }
        levels_[open_.size() - 1].push_back(std::move(node));
        return true;
    }

    bool open(JSONType type)
    {
        if (open_.size() >= JSONReader::kMaxDepth) {
            too_deep_ = true;
            return false;
        }
        const bool named = !open_.empty() && open_.back().type == JSONType::Object;
        open_.push_back(Open {type, named ? key_ : std::string()});
        if (levels_.size() < open_.size()) {
            levels_.emplace_back();
        }
        levels_[open_.size() - 1].clear();
        return true;
    }

    bool close()
    {
        std::vector<JSONNode>& members = levels_[open_.size() - 1];
        JSONNode container(open_.back().type, std::move(open_.back().name));
        container.children().reserve(members.size());
        std::move(members.begin(), members.end(), std::back_inserter(container.children()));
        members.clear();
        open_.pop_back();
        if (open_.empty()) {
            root_ = std::move(container);
            return true;
        }
        levels_[open_.size() - 1].push_back(std::move(container));
        return true;
    }

    JSONNode& root_;
    std::vector<Open> open_;
    std::vector<std::vector<JSONNode>> levels_;
    std::string key_;
    bool too_deep_ = false;
};

// The recursive parse is bounded by kMaxDepth: the handler refuses a deeper
// container before the reader descends into it. Numbers are read with full
// precision, so that every number the writer produces reads back to the same
// double. Text is taken as it comes; the tree replaces ill-formed UTF-8
// (raw bytes, or escapes such as an unpaired surrogate) with U+FFFD.
constexpr unsigned kParseFlags = rapidjson::kParseFullPrecisionFlag;

std::optional<unsigned> hex4(std::string_view text, std::size_t position)
{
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

bool is_surrogate(unsigned unit, unsigned first)
{
    return unit >= first && unit <= first + 0x3FF;
}

// The text with every escape of a lone surrogate (a high one that no low one
// follows, or a low one on its own) rewritten as the escape of U+FFFD, the
// one rule for ill-formed text; the reader would refuse the first kind and
// decode the second into bytes that are not UTF-8. Both escapes are six
// characters long, so offsets into the text stay valid.
std::string with_lone_surrogates_replaced(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\' || i + 1 >= text.size()) {
            out += text[i];
            continue;
        }
        const std::optional<unsigned> unit = text[i + 1] == 'u' ? hex4(text, i + 2) : std::nullopt;
        if (!unit || (*unit & 0xF800) != 0xD800) {
            out.append(text.substr(i, 2));
            ++i;
            continue;
        }
        const std::optional<unsigned> next = text.substr(i + 6, 2) == "\\u" ? hex4(text, i + 8) : std::nullopt;
        const bool pair = is_surrogate(*unit, 0xD800) && next && is_surrogate(*next, 0xDC00);
        out.append(pair ? text.substr(i, 12) : std::string_view("\\uFFFD"));
        i += pair ? 11 : 5;
    }
    return out;
}

struct TreeParse {
    rapidjson::ParseResult result;
    bool too_deep = false;
    std::size_t consumed = 0;
};

TreeParse parse_into(std::string_view text, JSONNode& tree)
{
    TreeBuilder builder(tree);
    rapidjson::MemoryStream stream(text.data(), text.size());
    rapidjson::Reader reader;
    TreeParse parse;
    parse.result = reader.Parse<kParseFlags>(stream, builder);
    parse.too_deep = builder.too_deep();
    parse.consumed = stream.Tell();
    return parse;
}

} // namespace

JSONParseResult JSONReader::parse(std::string_view text)
{
    JSONParseResult result;
    std::string repaired;
    if (text.find("\\u") != std::string_view::npos) {
        repaired = with_lone_surrogates_replaced(text);
        text = repaired;
    }
    JSONNode tree;
    const TreeParse parse = parse_into(text, tree);
    const rapidjson::ParseResult& parsed = parse.result;

    if (parsed.IsError()) {
        result.offset = parsed.Offset();
        result.error = parse.too_deep ? "nesting too deep" : rapidjson::GetParseError_En(parsed.Code());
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

bool JSONReader::is_valid(std::string_view text)
{
    return parse(text).ok;
}

} // namespace support
