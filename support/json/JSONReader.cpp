#include "support/json/JSONReader.h"

#include <rapidjson/error/en.h>
#include <rapidjson/memorystream.h>
#include <rapidjson/reader.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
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
// container before the reader descends into it. Numbers of up to fifteen
// significant digits, which covers everything the writer produces, are read
// exactly without the reader's slower full-precision mode.
constexpr unsigned kParseFlags = rapidjson::kParseNoFlags;

// Plain ASCII is valid UTF-8 as it stands; only text with other bytes needs
// the reader's (slower) encoding check.
bool is_ascii(std::string_view text)
{
    std::uint64_t any = 0;
    std::size_t i = 0;
    for (; i + sizeof(any) <= text.size(); i += sizeof(any)) {
        std::uint64_t word;
        std::memcpy(&word, text.data() + i, sizeof(word));
        any |= word;
    }
    for (; i < text.size(); ++i) {
        any |= static_cast<unsigned char>(text[i]);
    }
    return (any & 0x8080808080808080ULL) == 0;
}

template <unsigned Flags>
rapidjson::ParseResult parse_with(rapidjson::MemoryStream& stream, TreeBuilder& builder)
{
    rapidjson::Reader reader;
    return reader.Parse<Flags>(stream, builder);
}

} // namespace

JSONParseResult JSONReader::parse(std::string_view text)
{
    JSONParseResult result;
    JSONNode tree;
    TreeBuilder builder(tree);
    rapidjson::MemoryStream stream(text.data(), text.size());
    rapidjson::ParseResult parsed = is_ascii(text)
        ? parse_with<kParseFlags>(stream, builder)
        : parse_with<kParseFlags | rapidjson::kParseValidateEncodingFlag>(stream, builder);

    if (parsed.IsError()) {
        result.offset = parsed.Offset();
        result.error = builder.too_deep() ? "nesting too deep" : rapidjson::GetParseError_En(parsed.Code());
        return result;
    }
    if (stream.Tell() != text.size()) {
        // The reader stops at a NUL byte; anything after it is not JSON.
        result.offset = stream.Tell();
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
