#pragma once

#include <rapidjson/document.h>

#include <cstdint>
#include <string>

namespace Analytics {

// One usage event: a JSON object whose members keep their insertion order; setting a member that
// exists replaces its value in place.
class AnalyticsEvent {
public:
    using Allocator = rapidjson::CrtAllocator;
    using Value = rapidjson::GenericValue<rapidjson::UTF8<>, Allocator>;

    AnalyticsEvent();

    void SetString(const char* name, const std::string& text);
    void SetInteger(const char* name, int64_t value);
    void SetEventProperty(const char* name, const std::string& text);
    void SetEventProperty(const char* name, int64_t value);
    void SetEventProperty(const char* name, bool flag);
    // Moves the object in; the source is left null.
    void SetUserProperties(Value& object);
    void SetGroups(Value& object);
    // Compact JSON text; adds "insert_id" (device_id-event_type-time) first when it is missing.
    std::string ToJson();

    const Value& Root() const { return mRoot; }
    Allocator& GetAllocator() { return mAllocator; }

private:
    void Set(Value& object, const char* name, Value& value);
    Value& EventProperties();

    Allocator mAllocator;
    Value mRoot;
};

}  // namespace Analytics
