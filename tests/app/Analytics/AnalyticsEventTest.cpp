#include "Source/Analytics/AnalyticsEvent.h"
#include "Source/Analytics/AnonymousId.h"
#include "Source/Analytics/EventTable.h"

#include <gtest/gtest.h>

#include <map>

namespace {

using Analytics::AnalyticsEvent;
using Analytics::EventTable;

// Records what builders ask of the client.
class PropertySink : public Analytics::IUserPropertySink {
public:
    void SetUserPropertyInteger(const char* name, int64_t value) override { integers[name] = value; }
    void RefreshUserProperties(const std::string& what) override { refreshed.push_back(what); }
    void UpdateGroupProperties(int32_t index) override { groupIndex = index; }

    std::map<std::string, int64_t> integers;
    std::vector<std::string> refreshed;
    int32_t groupIndex = -100;
};

// Completes an event the way the client does.
void Complete(AnalyticsEvent& event, const std::string& deviceId, int64_t time) {
    AnalyticsEvent::Value userProperties(rapidjson::kObjectType);
    event.SetUserProperties(userProperties);
    for (const char* name : {"app_version", "os_name", "os_version", "language", "device_model", "device_manufacturer"}) {
        event.SetString(name, std::string("x-") + name);
    }
    event.SetString("ip", "$remote");
    if (!deviceId.empty()) event.SetString("device_id", deviceId);
    event.SetInteger("time", time);
    event.SetString("session_id", "1700000000000");
}

TEST(AnalyticsEventJson, GoldenTextWithMemberOrderAndInsertId) {
    PropertySink sink;
    auto event = EventTable::Build(17, sink, {"video"});
    ASSERT_TRUE(event);
    Complete(*event, "dev-1", 1700000000123);
    AnalyticsEvent::Value groups(rapidjson::kObjectType);
    groups.AddMember("bridge_id", "b-1", event->GetAllocator());
    event->SetGroups(groups);
    const std::string golden =
        R"({"event_type":"syncing_start_request","event_properties":{"mode":"video"},"user_properties":{},)"
        R"("app_version":"x-app_version","os_name":"x-os_name","os_version":"x-os_version","language":"x-language",)"
        R"("device_model":"x-device_model","device_manufacturer":"x-device_manufacturer","ip":"$remote",)"
        R"("device_id":"dev-1","time":1700000000123,"session_id":"1700000000000","groups":{"bridge_id":"b-1"},)"
        R"("insert_id":"dev-1-syncing_start_request-1700000000123"})";
    EXPECT_EQ(event->ToJson(), golden);
    // A second serialisation (a retried batch) is identical.
    EXPECT_EQ(event->ToJson(), golden);
}

TEST(AnalyticsEventJson, EscapesReplacementAndExistingInsertId) {
    AnalyticsEvent event;
    event.SetString("event_type", "t");
    event.SetEventProperty("text", std::string("a\"b\\c\nd\x01/\xC3\xA9"));
    event.SetEventProperty("n", static_cast<int64_t>(-5));
    event.SetEventProperty("flag", true);
    event.SetEventProperty("n", static_cast<int64_t>(7));
    event.SetString("insert_id", "kept");
    EXPECT_EQ(event.ToJson(),
              "{\"event_type\":\"t\",\"event_properties\":{\"text\":\"a\\\"b\\\\c\\nd\\u0001/\xC3\xA9\",\"n\":7,"
              "\"flag\":true},\"insert_id\":\"kept\"}");
}

TEST(AnalyticsEventTable, BuildersFollowTheirRows) {
    PropertySink sink;
    struct Case {
        size_t id;
        Analytics::EventArguments arguments;
        std::string json;
    };
    const std::vector<Case> cases = {
        {0, {}, R"({"event_type":"application_started","insert_id":"-application_started-0"})"},
        {28, {int32_t(1)}, R"({"event_type":"screen_autodetect","insert_id":"-screen_autodetect-0"})"},
        {18, {"User", int64_t(90), 59.94, "Game", "Steam", -0.5, "video", int32_t(2)},
         R"({"event_type":"syncing_stop","event_properties":{"sync_stop_reason":"User","sync_session_length":90,)"
         R"("average_capture_fps":59,"app_name":"Game","app_environment":"Steam","slowdown_ratio":0,"mode":"video",)"
         R"("drm":false},"insert_id":"-syncing_stop-0"})"},
        {21, {int32_t(3), "Other"},
         R"({"event_type":"syncing_override_cancel","event_properties":{"same_group":true,"app_name":"Other"},)"
         R"("insert_id":"-syncing_override_cancel-0"})"},
        {83, {int32_t(4), "ok", "extra"},
         R"({"event_type":"feedback_generic","event_properties":{"feedback_message":"ok"},)"
         R"("insert_id":"-feedback_generic-0"})"},
        {30, {"a", "b", "c", uint64_t(18446744073709551615ull)},
         R"({"event_type":"exception_unhandled","event_properties":{"trace":"a","trace_2":"b","trace_3":"c",)"
         R"("trace_hash":"18446744073709551615"},"insert_id":"-exception_unhandled-0"})"},
        {78, {"Start", "Ctrl+S"},
         R"({"event_type":"shortcut_used","event_properties":{"action":"Start","keys":"Ctrl+S"},)"
         R"("insert_id":"-shortcut_used-0"})"},
    };
    for (const Case& c : cases) {
        auto event = EventTable::Build(c.id, sink, c.arguments);
        ASSERT_TRUE(event) << c.id;
        EXPECT_EQ(event->ToJson(), c.json) << c.id;
    }
    EXPECT_EQ(sink.integers.at("rating_generic"), 4);
    EXPECT_EQ(sink.refreshed, (std::vector<std::string>{"application_started", "screen_detect_enabled"}));

    EventTable::Build(23, sink, {int32_t(2)});
    EXPECT_EQ(sink.groupIndex, 2);
    EventTable::Build(25, sink, {int32_t(1), uint32_t(12)});
    EXPECT_EQ(sink.integers.at("segment_option_index"), 1);
    EXPECT_EQ(sink.integers.at("num_segments"), 12);

    EXPECT_STREQ(EventTable::EventType(97), "network_disconnected");
    EXPECT_STREQ(EventTable::EventType(65), "general_reset_defaults");
    EXPECT_EQ(EventTable::EventType(98), nullptr);
    EXPECT_EQ(EventTable::Build(98, sink, {}), nullptr);
}

TEST(AnonymousId, StableUuidFormAndNeverTheInput) {
    const std::string id = Analytics::MakeAnonymousId("a1b2c3fffe0a1b2c");
    ASSERT_EQ(id.size(), 36u);
    for (size_t dash : {8u, 13u, 18u, 23u}) EXPECT_EQ(id[dash], '-');
    EXPECT_EQ(id.find_first_not_of("0123456789abcdef-"), std::string::npos);
    EXPECT_EQ(id, Analytics::MakeAnonymousId("a1b2c3fffe0a1b2c"));
    EXPECT_NE(id, Analytics::MakeAnonymousId("a1b2c3fffe0a1b2d"));
    EXPECT_EQ(id.find("a1b2"), std::string::npos);
}

}  // namespace
