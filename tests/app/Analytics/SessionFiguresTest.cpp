// A session's figures as the events of its end and of the feedback on it send them: each property
// carries the figure of its own name.

#include "Source/Analytics/EventTable.h"
#include "Source/Analytics/SessionFigures.h"
#include "common/app/TestFrames.h"

#include <gtest/gtest.h>

#include <rapidjson/document.h>

#include <string>
#include <vector>

namespace {

using Analytics::EventTable;

class NoUserProperties : public Analytics::IUserPropertySink {
public:
    void SetUserPropertyInteger(const char*, int64_t) override {}
    void RefreshUserProperties(const std::string&) override {}
    void UpdateGroupProperties(int32_t) override {}
};

// Figures no two of which are alike, as text or as a truncated number.
const Analytics::SessionFigures kSession{1234, 29.97, "VLC", "Native", 7.5};

rapidjson::Document Properties(size_t id, const Analytics::EventArguments& arguments) {
    NoUserProperties sink;
    rapidjson::Document json;
    const auto event = EventTable::Build(id, sink, arguments);
    json.Parse(event ? event->ToJson().c_str() : "{}");
    rapidjson::Document properties;
    if (json.IsObject() && json.HasMember("event_properties")) {
        properties.CopyFrom(json["event_properties"], properties.GetAllocator());
    }
    return properties;
}

void ExpectTheSession(const rapidjson::Document& properties) {
    ASSERT_TRUE(properties.IsObject());
    ASSERT_TRUE(properties.HasMember("sync_session_length") && properties["sync_session_length"].IsInt64());
    EXPECT_EQ(properties["sync_session_length"].GetInt64(), 1234);
    ASSERT_TRUE(properties.HasMember("average_capture_fps") && properties["average_capture_fps"].IsInt64());
    EXPECT_EQ(properties["average_capture_fps"].GetInt64(), 29);
    ASSERT_TRUE(properties.HasMember("app_name") && properties["app_name"].IsString());
    EXPECT_EQ(std::string(properties["app_name"].GetString()), "VLC");
    ASSERT_TRUE(properties.HasMember("app_environment") && properties["app_environment"].IsString());
    EXPECT_EQ(std::string(properties["app_environment"].GetString()), "Native");
    ASSERT_TRUE(properties.HasMember("slowdown_ratio") && properties["slowdown_ratio"].IsInt64());
    EXPECT_EQ(properties["slowdown_ratio"].GetInt64(), 7);
}

TEST(SessionFigures, TheSessionsEndCarriesEachFigureUnderItsName) {
    const auto properties = Properties(18, kSession.SyncStopArguments("User", "video", true));
    ExpectTheSession(properties);
    EXPECT_EQ(std::string(properties["sync_stop_reason"].GetString()), "User");
    EXPECT_EQ(std::string(properties["mode"].GetString()), "video");
    EXPECT_TRUE(properties["drm"].GetBool());
    EXPECT_EQ(properties.MemberCount(), 8u);
}

TEST(SessionFigures, TheFeedbackOfEachModeCarriesEachFigureUnderItsName) {
    for (const size_t id : {84, 85, 86}) {
        SCOPED_TRACE(EventTable::EventType(id));
        const auto properties = Properties(id, kSession.FeedbackArguments(4, "Lovely"));
        ExpectTheSession(properties);
        EXPECT_EQ(std::string(properties["feedback_message"].GetString()), "Lovely");
        EXPECT_EQ(properties.MemberCount(), 6u);
    }
}

// Figures passed in another order than the table's: each argument of the wrong kind is logged by
// its property's name; the figures' own arguments log nothing.
TEST(SessionFigures, AnArgumentOfTheWrongKindIsLoggedByItsPropertysName) {
    corvane::test::AppLogCapture log;
    Properties(86, kSession.FeedbackArguments(4, "Lovely"));
    Properties(18, kSession.SyncStopArguments("User", "video", false));
    EXPECT_EQ(log.Count("does not fit"), 0);
    Properties(86, {int32_t(4), "Lovely", uint64_t(1234), "VLC", "Native", 29.97, 7.5});
    EXPECT_EQ(log.Lines(),
              (std::vector<std::string>{
                  "[EventTable] \"feedback_video\": the argument for average_capture_fps does not fit (a text for a "
                  "number)\n",
                  "[EventTable] \"feedback_video\": the argument for app_environment does not fit (a number for a "
                  "text)\n"}));
}

}  // namespace
