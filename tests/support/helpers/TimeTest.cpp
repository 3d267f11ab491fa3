#include <gtest/gtest.h>

#include <limits>
#include <thread>
#include <vector>

#include "ScopedTimeZone.h"
#include "support/helpers/Calendar.h"
#include "support/helpers/TimeFormat.h"
#include "support/helpers/TimePoint.h"
#include "support/helpers/TimeZone.h"

namespace support::time {
namespace {

using std::chrono::microseconds;
using std::chrono::milliseconds;

// 2024-05-10T12:34:56.789Z
constexpr std::int64_t may_tenth = 1715344496789;

std::string utc_text(const TimePoint& time) {
    return TimeFormat("%Y-%m-%d %H:%M:%S").format_utc(time) + "." + std::to_string(time.get_milliseconds());
}

TEST(TimePoint, FieldsOfAMillisecondCount) {
    const TimePoint time(1234);
    EXPECT_EQ(time.milliseconds_since_epoch(), milliseconds(1234));
    EXPECT_EQ(time.get_milliseconds(), 234u);
    EXPECT_EQ(time.get_second(), 1);
    EXPECT_EQ(time.get_minute(), 0);
    EXPECT_EQ(time.get_hour(), 0);
    EXPECT_EQ(time.get_year(), 1970);
    EXPECT_EQ(time.get_month(), 1);
    EXPECT_EQ(time.get_day(), 1);
    EXPECT_EQ(TimeFormat().format_utc(time), "1970-01-01T00:00:01");
}

TEST(TimePoint, DefaultIsNow) {
    const auto before = std::chrono::system_clock::now();
    const TimePoint now;
    const auto after = std::chrono::system_clock::now();
    EXPECT_LE(std::chrono::floor<microseconds>(before), now.get_time_point());
    EXPECT_LE(now.get_time_point(), after);
}

TEST(TimePoint, SetMilliseconds) {
    TimePoint time(may_tenth);
    time.set_milliseconds(5);
    EXPECT_EQ(utc_text(time), "2024-05-10 12:34:56.5");
    EXPECT_EQ(time.milliseconds_since_epoch().count(), may_tenth - 789 + 5);

    TimePoint later(may_tenth);
    later.set_milliseconds(1500);
    EXPECT_EQ(later.milliseconds_since_epoch().count(), may_tenth - 789 + 1500);
    EXPECT_EQ(later.get_second(), 57);
    EXPECT_EQ(later.get_milliseconds(), 500u);
}

TEST(TimePoint, SetMillisecondsKeepsMicroseconds) {
    TimePoint time(TimePoint::Time(microseconds(may_tenth * 1000 + 321)));
    time.set_milliseconds(1);
    EXPECT_EQ(time.get_time_point().time_since_epoch(), microseconds((may_tenth - 788) * 1000 + 321));
}

TEST(TimePoint, CalendarSettersWorkInUtcAndDropTheFraction) {
    TimePoint time(may_tenth);
    time.set_hour(1);
    EXPECT_EQ(utc_text(time), "2024-05-10 01:34:56.0");
    EXPECT_EQ(time.get_time_point().time_since_epoch().count() % 1000000, 0);

    struct Case {
        void (TimePoint::*setter)(int);
        int value;
        const char* expected;
    };
    const Case cases[] = {
        {&TimePoint::set_month, 13, "2025-01-10T12:34:56"}, {&TimePoint::set_day, 0, "2024-04-30T12:34:56"},
        {&TimePoint::set_hour, 24, "2024-05-11T00:34:56"},  {&TimePoint::set_minute, 0, "2024-05-10T12:00:56"},
        {&TimePoint::set_second, 61, "2024-05-10T12:35:01"}, {&TimePoint::set_year, 2000, "2000-05-10T12:34:56"},
    };
    for (const Case& c : cases) {
        TimePoint changed(may_tenth);
        (changed.*c.setter)(c.value);
        EXPECT_EQ(TimeFormat().format_utc(changed), c.expected);
    }

    TimePoint march = *TimeFormat().parse_utc("2024-03-10T08:00:00");
    march.set_day(0);
    EXPECT_EQ(TimeFormat().format_utc(march), "2024-02-29T08:00:00");
}

TEST(TimePoint, ComparisonsSeeMicroseconds) {
    const TimePoint a(TimePoint::Time(microseconds(1000)));
    const TimePoint b(TimePoint::Time(microseconds(1001)));
    EXPECT_EQ(a.milliseconds_since_epoch(), b.milliseconds_since_epoch());
    EXPECT_NE(a, b);
    EXPECT_LT(a, b);
    EXPECT_LE(a, b);
    EXPECT_GT(b, a);
    EXPECT_GE(b, a);
    EXPECT_EQ(a, TimePoint(TimePoint::Time(microseconds(1000))));
}

TEST(TimePoint, SystemClockTimeIsCutToMicroseconds) {
    const TimePoint time(std::chrono::system_clock::time_point(std::chrono::nanoseconds(1999)));
    EXPECT_EQ(time.get_time_point().time_since_epoch(), microseconds(1));
}

TEST(TimePoint, MillisecondsBeforeTheEpochStayInRange) {
    const TimePoint time(-1);
    EXPECT_EQ(time.milliseconds_since_epoch(), milliseconds(-1));
    EXPECT_EQ(time.get_milliseconds(), 999u);
    EXPECT_EQ(time.get_year(), 1969);
    EXPECT_EQ(time.get_second(), 59);
}

TEST(TimeZone, OnlyExactUtcSelectsUtc) {
    EXPECT_EQ(TimeZone::utc().get_name(), "UTC");
    EXPECT_EQ(TimeZone::local().get_name(), "");
    EXPECT_TRUE(TimeZone("UTC").is_utc());
    EXPECT_FALSE(TimeZone("utc").is_utc());
    EXPECT_FALSE(TimeZone("UTC ").is_utc());
}

TEST(TimeFormat, FormatsInUtcOrLocalTime) {
    testing::ScopedTimeZone zone("ABC+03");  // three hours behind UTC
    const TimePoint time(may_tenth);
    const TimeFormat format;
    EXPECT_EQ(format.get_pattern(), "%Y-%m-%dT%H:%M:%S");
    EXPECT_EQ(format.format(time, TimeZone::utc()), "2024-05-10T12:34:56");
    EXPECT_EQ(format.format(time, TimeZone::local()), "2024-05-10T09:34:56");
    EXPECT_EQ(format.format(time, TimeZone("utc")), "2024-05-10T09:34:56");
    EXPECT_EQ(TimeFormat("%H:%M:%S").format_utc(TimePoint(may_tenth + 210)), "12:34:56");
}

TEST(TimeFormat, EmptyPatternAndTooLongTextGiveEmptyText) {
    const TimePoint time(may_tenth);
    EXPECT_EQ(TimeFormat("").format_utc(time), "");
    const std::string long_pattern = "%Y-%m-%dT%H:%M:%S %Y-%m-%dT%H:%M:%S %Y-%m-%d";  // 50 characters
    EXPECT_EQ(TimeFormat(long_pattern).format_utc(time), "");
    const std::string fitting = "%Y-%m-%dT%H:%M:%S %Y-%m-%dT%H:%M:%S %Y-%m-0";
    EXPECT_EQ(TimeFormat(fitting).format_utc(time).size(), 49u);
}

TEST(TimeFormat, ParseUtc) {
    const TimeFormat format;
    for (const char* text : {"2024-01-31T12:00:00", "2024-01-31T12:00:00Z"}) {
        const auto time = format.parse_utc(text);
        ASSERT_TRUE(time) << text;
        EXPECT_EQ(time->get_year(), 2024);
        EXPECT_EQ(time->get_month(), 1);
        EXPECT_EQ(time->get_day(), 31);
        EXPECT_EQ(time->get_hour(), 12);
        EXPECT_EQ(time->get_minute(), 0);
        EXPECT_EQ(time->get_second(), 0);
        EXPECT_EQ(time->get_milliseconds(), 0u);
    }
    EXPECT_EQ(format.parse(std::string("2024-01-31T12:00:00"), TimeZone::utc())->milliseconds_since_epoch(),
              milliseconds(1706702400000));
}

TEST(TimeFormat, ParseRejectsBadTextAndYearsBefore1970) {
    testing::ScopedTimeZone zone("ABC+03");
    const TimeFormat format;
    for (const char* text : {"1969-12-31T23:59:59", "word", "", "2024-13-01T00:00:00"}) {
        EXPECT_FALSE(format.parse_utc(text)) << text;
        EXPECT_FALSE(format.parse(text, TimeZone::local())) << text;
    }
    EXPECT_TRUE(format.parse_utc("1970-01-01T00:00:00"));
}

TEST(TimeFormat, ParseLocalTime) {
    testing::ScopedTimeZone zone("ABC+03");
    const auto time = TimeFormat().parse("2024-01-31T12:00:00", TimeZone::local());
    ASSERT_TRUE(time);
    EXPECT_EQ(time->get_hour(), 15);
    EXPECT_EQ(TimeFormat().format(*time, TimeZone::local()), "2024-01-31T12:00:00");
}

TEST(Calendar, UnconvertibleTimeGivesAnAllZeroRecord) {
    const std::time_t huge = std::numeric_limits<std::time_t>::max();
    for (const std::tm& record : {gmtime_locked(huge), localtime_locked(huge)}) {
        EXPECT_EQ(record.tm_year, 0);
        EXPECT_EQ(record.tm_mon, 0);
        EXPECT_EQ(record.tm_mday, 0);
        EXPECT_EQ(record.tm_hour, 0);
    }
}

TEST(Calendar, TimegmNormalisesTheRecordInPlace) {
    std::tm record{};
    record.tm_year = 2024 - 1900;
    record.tm_mon = 12;
    record.tm_mday = 5;
    const std::time_t seconds = timegm_locked(record);
    EXPECT_EQ(seconds, 1736035200);  // 2025-01-05T00:00:00Z
    EXPECT_EQ(record.tm_year, 125);
    EXPECT_EQ(record.tm_mon, 0);
    EXPECT_EQ(record.tm_mday, 5);
}

TEST(Calendar, MktimeUsesTheLocalZone) {
    testing::ScopedTimeZone zone("ABC+03");
    std::tm record{};
    record.tm_year = 70;
    record.tm_mday = 1;
    record.tm_isdst = -1;
    EXPECT_EQ(mktime_locked(record), 3 * 3600);
    EXPECT_EQ(localtime_locked(3 * 3600).tm_hour, 0);
}

TEST(Calendar, ConcurrentConversionsEachGetTheirOwnRecord) {
    constexpr int thread_count = 4;
    std::vector<std::thread> threads;
    std::vector<int> mismatches(thread_count, 0);
    for (int t = 0; t < thread_count; ++t) {
        threads.emplace_back([t, &mismatches] {
            for (int i = 0; i < 2000; ++i) {
                const std::time_t seconds = static_cast<std::time_t>(t) * 86400 * 400 + i;
                const std::tm record = gmtime_locked(seconds);
                std::tm copy = record;
                if (timegm_locked(copy) != seconds) {
                    ++mismatches[t];
                }
            }
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    for (int count : mismatches) {
        EXPECT_EQ(count, 0);
    }
}

}  // namespace
}  // namespace support::time
