#include "Source/Analytics/AnalyticsEvent.h"

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

namespace Analytics {

AnalyticsEvent::AnalyticsEvent() : mRoot(rapidjson::kObjectType) {}

void AnalyticsEvent::Set(Value& object, const char* name, Value& value) {
    auto member = object.FindMember(name);
    if (member != object.MemberEnd()) {
        member->value = value;  // move, keeps the position
        return;
    }
    object.AddMember(Value(name, mAllocator), value, mAllocator);
}

void AnalyticsEvent::SetString(const char* name, const std::string& text) {
    Value value(text.c_str(), static_cast<rapidjson::SizeType>(text.size()), mAllocator);
    Set(mRoot, name, value);
}

void AnalyticsEvent::SetInteger(const char* name, int64_t number) {
    Value value(number);
    Set(mRoot, name, value);
}

AnalyticsEvent::Value& AnalyticsEvent::EventProperties() {
    auto member = mRoot.FindMember("event_properties");
    if (member == mRoot.MemberEnd()) {
        mRoot.AddMember("event_properties", Value(rapidjson::kObjectType), mAllocator);
        member = mRoot.FindMember("event_properties");
    }
    return member->value;
}

void AnalyticsEvent::SetEventProperty(const char* name, const std::string& text) {
    Value value(text.c_str(), static_cast<rapidjson::SizeType>(text.size()), mAllocator);
    Set(EventProperties(), name, value);
}

void AnalyticsEvent::SetEventProperty(const char* name, int64_t number) {
    Value value(number);
    Set(EventProperties(), name, value);
}

void AnalyticsEvent::SetEventProperty(const char* name, bool flag) {
    Value value(flag);
    Set(EventProperties(), name, value);
}

void AnalyticsEvent::SetUserProperties(Value& object) {
    Set(mRoot, "user_properties", object);
}

void AnalyticsEvent::SetGroups(Value& object) {
    Set(mRoot, "groups", object);
}

std::string AnalyticsEvent::ToJson() {
    if (mRoot.FindMember("insert_id") == mRoot.MemberEnd()) {
        auto text = [this](const char* name) {
            auto member = mRoot.FindMember(name);
            return member != mRoot.MemberEnd() && member->value.IsString() ? std::string(member->value.GetString())
                                                                           : std::string();
        };
        auto time = mRoot.FindMember("time");
        const uint64_t millis =
            time != mRoot.MemberEnd() && time->value.IsInt64() ? static_cast<uint64_t>(time->value.GetInt64()) : 0;
        SetString("insert_id", text("device_id") + "-" + text("event_type") + "-" + std::to_string(millis));
    }
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer, rapidjson::UTF8<>, rapidjson::UTF8<>, Allocator> writer(buffer);
    mRoot.Accept(writer);
    return std::string(buffer.GetString(), buffer.GetSize());
}

}  // namespace Analytics
