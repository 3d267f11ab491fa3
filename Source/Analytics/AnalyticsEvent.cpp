#include "Source/Analytics/AnalyticsEvent.h"

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

namespace Analytics {

AnalyticsEvent::AnalyticsEvent() : m_root(rapidjson::kObjectType) {}

void AnalyticsEvent::Set(Value& object, const char* name, Value& value) {
    auto member = object.FindMember(name);
    if (member != object.MemberEnd()) {
        member->value = value;  // move, keeps the position
        return;
    }
    object.AddMember(Value(name, m_allocator), value, m_allocator);
}

void AnalyticsEvent::SetString(const char* name, const std::string& text) {
    Value value(text.c_str(), static_cast<rapidjson::SizeType>(text.size()), m_allocator);
    Set(m_root, name, value);
}

void AnalyticsEvent::SetInteger(const char* name, int64_t number) {
    Value value(number);
    Set(m_root, name, value);
}

AnalyticsEvent::Value& AnalyticsEvent::EventProperties() {
    auto member = m_root.FindMember("event_properties");
    if (member == m_root.MemberEnd()) {
        m_root.AddMember("event_properties", Value(rapidjson::kObjectType), m_allocator);
        member = m_root.FindMember("event_properties");
    }
    return member->value;
}

void AnalyticsEvent::SetEventProperty(const char* name, const std::string& text) {
    Value value(text.c_str(), static_cast<rapidjson::SizeType>(text.size()), m_allocator);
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

void AnalyticsEvent::SetUserProperties(Value& object) { Set(m_root, "user_properties", object); }

void AnalyticsEvent::SetGroups(Value& object) { Set(m_root, "groups", object); }

std::string AnalyticsEvent::ToJson() {
    if (m_root.FindMember("insert_id") == m_root.MemberEnd()) {
        auto text = [this](const char* name) {
            auto member = m_root.FindMember(name);
            return member != m_root.MemberEnd() && member->value.IsString() ? std::string(member->value.GetString())
                                                                            : std::string();
        };
        auto time = m_root.FindMember("time");
        const uint64_t millis =
            time != m_root.MemberEnd() && time->value.IsInt64() ? static_cast<uint64_t>(time->value.GetInt64()) : 0;
        SetString("insert_id", text("device_id") + "-" + text("event_type") + "-" + std::to_string(millis));
    }
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer, rapidjson::UTF8<>, rapidjson::UTF8<>, Allocator> writer(buffer);
    m_root.Accept(writer);
    return std::string(buffer.GetString(), buffer.GetSize());
}

}  // namespace Analytics
