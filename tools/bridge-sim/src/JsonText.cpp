#include "JsonText.h"

namespace bridgesim {

namespace {

// RapidJSON's document parse recurses once per level, so a body of a million "[" would end the
// simulator; anything nested deeper than this is refused before it is parsed.
constexpr int kMaxDepth = 512;

bool nestingWithinLimit(const std::string& text) {
    int depth = 0;
    bool inString = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            if (c == '\\') {
                ++i;
            } else if (c == '"') {
                inString = false;
            }
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > kMaxDepth)
                return false;
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return true;
}

}  // namespace

bool JsonText::parse(const std::string& text, rapidjson::Document& document) {
    if (!nestingWithinLimit(text)) {
        document.SetNull();
        return false;
    }
    document.Parse(text.data(), text.size());
    return !document.HasParseError();
}

std::string JsonText::write(const rapidjson::Value& value) {
    rapidjson::StringBuffer buffer;
    JsonWriter writer(buffer);
    value.Accept(writer);
    return std::string(buffer.GetString(), buffer.GetSize());
}

std::string JsonText::quote(const std::string& text) {
    rapidjson::StringBuffer buffer;
    JsonWriter writer(buffer);
    writer.String(text.data(), static_cast<rapidjson::SizeType>(text.size()));
    return std::string(buffer.GetString(), buffer.GetSize());
}

const rapidjson::Value* JsonText::member(const rapidjson::Value& object, const char* name) {
    if (!object.IsObject())
        return nullptr;
    auto it = object.FindMember(name);
    return it == object.MemberEnd() ? nullptr : &it->value;
}

std::string JsonText::string(const rapidjson::Value& object, const char* name, const std::string& fallback) {
    const auto* value = member(object, name);
    return value && value->IsString() ? std::string(value->GetString(), value->GetStringLength()) : fallback;
}

double JsonText::number(const rapidjson::Value& object, const char* name, double fallback) {
    const auto* value = member(object, name);
    return value && value->IsNumber() ? value->GetDouble() : fallback;
}

bool JsonText::boolean(const rapidjson::Value& object, const char* name, bool fallback) {
    const auto* value = member(object, name);
    return value && value->IsBool() ? value->GetBool() : fallback;
}

int JsonText::integer(const rapidjson::Value& object, const char* name, int fallback) {
    const auto* value = member(object, name);
    return value && value->IsInt() ? value->GetInt() : fallback;
}

}  // namespace bridgesim
