#include "support/json/JSONReader.h"

#include <rapidjson/error/en.h>
#include <rapidjson/memorystream.h>
#include <rapidjson/reader.h>

#include <cstdint>
#include <limits>
#include <vector>

namespace support {

namespace {

// SAX handler that builds the tree. Only the innermost open container ever
// grows, so the pointers to the enclosing containers stay valid.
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
    bool add(JSONNode&& node)
    {
        if (stack_.empty()) {
            // A scalar root; refused by the caller after the parse.
            root_ = std::move(node);
            return true;
        }
        JSONNode* parent = stack_.back();
        if (parent->type() == JSONType::Object) {
            node.set_name(std::move(key_));
            key_.clear();
        }
        parent->children().push_back(std::move(node));
        return true;
    }

    bool open(JSONType type)
    {
        if (stack_.size() >= JSONReader::kMaxDepth) {
            too_deep_ = true;
            return false;
        }
        if (stack_.empty()) {
            root_ = JSONNode(type);
            stack_.push_back(&root_);
            return true;
        }
        add(JSONNode(type));
        stack_.push_back(&stack_.back()->children().back());
        return true;
    }

    bool close()
    {
        stack_.pop_back();
        return true;
    }

    JSONNode& root_;
    std::vector<JSONNode*> stack_;
    std::string key_;
    bool too_deep_ = false;
};

constexpr unsigned kParseFlags =
    rapidjson::kParseIterativeFlag | rapidjson::kParseValidateEncodingFlag | rapidjson::kParseFullPrecisionFlag;

} // namespace

JSONParseResult JSONReader::parse(std::string_view text)
{
    JSONParseResult result;
    JSONNode tree;
    TreeBuilder builder(tree);
    rapidjson::MemoryStream stream(text.data(), text.size());
    rapidjson::Reader reader;
    rapidjson::ParseResult parsed = reader.Parse<kParseFlags>(stream, builder);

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
