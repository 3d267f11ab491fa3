#include "Source/Backend/UserMessage.h"

#include <gtest/gtest.h>

#include <ctime>

namespace {

TEST(UserMessage, ContentGivesMessageAndNotificationOnlyWhenBothArePresent) {
    struct Case {
        std::string content;
        std::wstring message, notification;
        bool hasNotification;
    };
    const std::vector<Case> cases = {
        {R"({"Message":"Hi"})", L"", L"", false},
        {R"({"Message":"Hi","Notification":""})", L"Hi", L"", true},
        {"\xEF\xBB\xBF" R"({"Message":"Gr\u00fc\u00dfe","Notification":"N"})", L"Grüße", L"N", true},
        {R"({"Message":3,"Notification":"N"})", L"", L"", false},
        {R"({"Message":"Hi","Notification":5})", L"Hi", L"", false},
        {"[1]", L"", L"", false},
        {"not json", L"", L"", false},
    };
    for (const Case& c : cases) {
        Backend::UserMessage message("temp1", L"Title", c.content, "2024-03-05 14:30:00", 2);
        EXPECT_EQ(message.GetMessage(), c.message) << c.content;
        EXPECT_EQ(message.GetNotification(), c.notification) << c.content;
        EXPECT_EQ(message.HasNotification(), c.hasNotification) << c.content;
        EXPECT_FALSE(message.IsRead());
        EXPECT_EQ(message.GetKind(), 2);
    }
}

TEST(UserMessage, DateTextAndTime) {
    Backend::UserMessage afternoon("id", L"", "{}", "2024-03-05 14:30:00", 2);
    EXPECT_EQ(afternoon.GetDate(), "5/3/2024");
    std::tm expected{};
    expected.tm_year = 124;
    expected.tm_mon = 2;
    expected.tm_mday = 5;
    expected.tm_hour = 14;
    expected.tm_min = 30;
    expected.tm_isdst = 0;
    EXPECT_EQ(afternoon.GetTime(), static_cast<int64_t>(std::mktime(&expected)));

    // Midnight of today counts as now.
    const std::time_t now = std::time(nullptr);
    std::tm today{};
    ::localtime_r(&now, &today);
    char date[32];
    std::strftime(date, sizeof(date), "%Y-%m-%d 00:00:00", &today);
    auto message = Backend::UserMessage::Create("id", L"", "{}", date, 2);
    EXPECT_GE(message->GetTime(), static_cast<int64_t>(now));
    EXPECT_LE(message->GetTime(), static_cast<int64_t>(now) + 2);

    // The fields that do not parse stay zero: without a day the date reads 0/1/1900, and the time
    // is that broken-down time as local time.
    struct Case {
        const char* date;
        const char* shown;
    };
    for (const Case& c : {Case{"soon", "0/1/1900"}, Case{"", "0/1/1900"}, Case{"2024-03-05", "5/3/2024"}}) {
        Backend::UserMessage message("id", L"", "{}", c.date, 2);
        EXPECT_EQ(message.GetDate(), c.shown) << c.date;
    }
    Backend::UserMessage undated("id", L"", "{}", "soon", 2);
    std::tm zero{};
    EXPECT_EQ(undated.GetTime(), static_cast<int64_t>(std::mktime(&zero)));
}

}  // namespace
