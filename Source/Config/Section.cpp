#include "Source/Config/Section.h"

#include "Source/Config/LoadReport.h"

namespace Core::Config {

Section::Section(const Section& other) : Field(other) {
    for (const auto& [key, child] : other.mChildren) {
        mChildren.emplace(key, child->Clone());
    }
    ConfigurationChanged = true;
}

Section& Section::operator=(const Section& other) {
    if (this == &other) {
        return *this;
    }
    Children copies;
    for (const auto& [key, child] : other.mChildren) {
        copies.emplace(key, child->Clone());
    }
    mChildren = std::move(copies);
    ConfigurationChanged = true;
    return *this;
}

bool Section::IsDefault() const {
    for (const auto& [key, child] : mChildren) {
        if (!child->IsDefault()) {
            return false;
        }
    }
    return true;
}

bool Section::Validate() const {
    for (const auto& [key, child] : mChildren) {
        if (!child->Validate()) {
            return false;
        }
    }
    return true;
}

void Section::Reset() {
    for (auto& [key, child] : mChildren) {
        child->Reset();
    }
}

void Section::ValidateOrReset() {
    for (auto& [key, child] : mChildren) {
        child->ValidateOrReset();
    }
}

JsonValue Section::ToJson(JsonAllocator& allocator) const {
    JsonValue object(rapidjson::kObjectType);
    for (const auto& [key, child] : mChildren) {
        JsonValue name(key.data(), static_cast<rapidjson::SizeType>(key.size()), allocator);
        object.AddMember(name, child->ToJson(allocator), allocator);
    }
    return object;
}

void Section::FromJson(const JsonDocument& document, const JsonValue& value, const std::string& fileVersion,
                       const std::string& programVersion) {
    if (!value.IsObject()) {
        LoadReport::NoteDroppedSection("not a JSON object, defaults used");
        Reset();
        return;
    }
    for (auto& [key, child] : mChildren) {
        LoadReport::PathSegment segment(key);
        // FindMember returns the first of several members with the same name.
        const auto member =
            value.FindMember(JsonValue(rapidjson::StringRef(key.data(), static_cast<rapidjson::SizeType>(key.size()))));
        if (member == value.MemberEnd()) {
            LoadReport::Note("missing, default used");
            child->Reset();
        } else {
            child->FromJson(document, member->value, fileVersion, programVersion);
        }
    }
}

Field& Section::GetChild(const std::string& key) {
    const auto found = mChildren.find(key);
    if (found == mChildren.end()) {
        throw std::out_of_range("map::at:  key not found");
    }
    return *found->second;
}

const Field& Section::GetChild(const std::string& key) const {
    const auto found = mChildren.find(key);
    if (found == mChildren.end()) {
        throw std::out_of_range("map::at:  key not found");
    }
    return *found->second;
}

void Section::AddChild(const std::string& key, std::unique_ptr<Field> child) {
    mChildren[key] = std::move(child);
}

void Section::RemoveChild(const std::string& key) {
    mChildren.erase(key);
}

}  // namespace Core::Config
