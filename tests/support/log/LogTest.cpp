#include "support/log/Log.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <regex>
#include <stdexcept>
#include <thread>

#include "../helpers/ScopedTimeZone.h"
#include "LogRecorder.h"
#include "common/params/ParamName.h"
#include "support/helpers/TimePoint.h"

namespace support::log {
namespace {

using testing::LogRecorder;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::SizeIs;

// A text computed by code that writes a statement of its own.
std::string piece_that_logs() {
    Log::instance << Component::Core << Level::Warning << "inner" << endl;
    return "piece";
}

TEST(LogStatement, SinkAndLoggersReceiveTheFinishedMessage) {
    LogRecorder recorder;
    Log::instance << Component::Network << Level::Warning << "HttpRequest: url: " << std::string("http://x/")
                  << ", status: " << 404 << endl;

    const auto sink = recorder.sink_messages();
    ASSERT_THAT(sink, SizeIs(1));
    EXPECT_EQ(sink[0].message, "HttpRequest: url: http://x/, status: 404");
    EXPECT_EQ(sink[0].level, LogLevel::Warning);

    const auto lines = recorder.file_lines();
    ASSERT_THAT(lines, SizeIs(1));
    EXPECT_EQ(lines[0].message, "HttpRequest: url: http://x/, status: 404");
    EXPECT_EQ(lines[0].level, LogLevel::Warning);
    EXPECT_EQ(lines[0].component_bit, 8u);
    EXPECT_EQ(lines[0].log_name, "QirSDK");
    EXPECT_TRUE(std::regex_match(lines[0].time_text, std::regex(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3})")))
        << lines[0].time_text;
}

TEST(LogStatement, ConsoleLineHasTheExactFormat) {
    LogRecorder recorder;
    Log::instance.configure_console(3, all_components);
    ::testing::internal::CaptureStdout();
    Log::instance << Component::StreamDtls << Level::Error << "Stream: handshake failed" << endl;
    Log::instance << Component::Network << Level::Debug << "not shown at the default console level" << endl;
    const std::string output = ::testing::internal::GetCapturedStdout();

    ASSERT_EQ(output.size(), 23u + std::string(" QirSDK::Stream DTLS ~ <ERROR>  : Stream: handshake failed\n").size());
    EXPECT_TRUE(std::regex_match(output.substr(0, 23), std::regex(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3})")));
    EXPECT_EQ(output.substr(23), " QirSDK::Stream DTLS ~ <ERROR>  : Stream: handshake failed\n");
    // The debug statement still reached the sink.
    EXPECT_THAT(recorder.sink_messages(), SizeIs(2));
}

TEST(LogStatement, EndlWithoutPendingStatementFlushesAnEmptyInfoMessage) {
    LogRecorder recorder(3);
    Log::instance << endl;

    const auto sink = recorder.sink_messages();
    ASSERT_THAT(sink, SizeIs(1));
    EXPECT_EQ(sink[0].message, "");
    EXPECT_EQ(sink[0].level, LogLevel::Info);
    const auto lines = recorder.file_lines();
    ASSERT_THAT(lines, SizeIs(1));
    EXPECT_EQ(lines[0].message, "");
    EXPECT_EQ(lines[0].level, LogLevel::Info);
    EXPECT_EQ(lines[0].component_bit, 1u);
}

TEST(LogStatement, SilentStatementReachesNothingAndIsDropped) {
    LogRecorder recorder;
    Log::instance << Component::Silent << Level::Error << "secret" << endl;
    EXPECT_THAT(recorder.sink_messages(), IsEmpty());
    EXPECT_THAT(recorder.file_lines(), IsEmpty());

    Log::instance << Component::Core << "next" << endl;
    ASSERT_THAT(recorder.sink_messages(), SizeIs(1));
    EXPECT_EQ(recorder.sink_messages()[0].message, "next");
}

TEST(LogStatement, DebugReachesTheSinkButNotTheDefaultLoggers) {
    LogRecorder recorder(0);
    Log::instance.configure_console(3, all_components);
    ::testing::internal::CaptureStdout();
    Log::instance << Component::Core << Level::Debug << "details" << endl;
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
    ASSERT_THAT(recorder.sink_messages(), SizeIs(1));
    EXPECT_EQ(recorder.sink_messages()[0].level, LogLevel::Debug);
    EXPECT_THAT(recorder.file_lines(), IsEmpty());
}

TEST(LogStatement, UnfinishedStatementIsContinuedByTheNextOne) {
    LogRecorder recorder;
    Log::instance << Component::Core << Level::Warning << "first ";
    Log::instance << Component::Network << Level::Error << "second" << endl;

    const auto lines = recorder.file_lines();
    ASSERT_THAT(lines, SizeIs(1));
    EXPECT_EQ(lines[0].message, "first second");
    EXPECT_EQ(lines[0].level, LogLevel::Error);
    EXPECT_EQ(lines[0].component_bit, 8u);
}

TEST(LogStatement, TextThatNoOutputTakesYetIsKeptForTheStatementThatContinuesIt) {
    LogRecorder recorder(1);  // the file logger takes errors only
    Log::instance.set_sink({});
    Log::instance << Component::Core << Level::Debug << "first " << std::string("part, ");
    Log::instance << Component::Network << Level::Error << "second" << endl;

    const auto lines = recorder.file_lines();
    ASSERT_THAT(lines, SizeIs(1));
    EXPECT_EQ(lines[0].message, "first part, second");
    EXPECT_EQ(lines[0].level, LogLevel::Error);
}

TEST(LogStatement, NestedStatementSharesTheThreadsEntry) {
    LogRecorder recorder;
    Log::instance << Component::Network << Level::Error << "outer " << piece_that_logs() << " rest" << endl;

    const auto lines = recorder.file_lines();
    ASSERT_THAT(lines, SizeIs(2));
    EXPECT_EQ(lines[0].message, "outer inner");
    EXPECT_EQ(lines[0].level, LogLevel::Warning);
    EXPECT_EQ(lines[0].component_bit, 2u);
    EXPECT_EQ(lines[1].message, "piece rest");
    EXPECT_EQ(lines[1].level, LogLevel::Info);
    EXPECT_EQ(lines[1].component_bit, 1u);
}

TEST(LogStatement, StatementLeftByAnEndedThreadIsNotGluedOntoAnotherMessage) {
    LogRecorder recorder;
    std::thread::id first_id;
    std::thread::id second_id;
    std::thread([&] {
        first_id = std::this_thread::get_id();
        Log::instance << Component::Core << Level::Error << "unfinished ";
    }).join();
    std::thread([&] {
        second_id = std::this_thread::get_id();
        Log::instance << Component::Core << Level::Info << "fresh" << endl;
    }).join();
    Log::instance << Component::Core << "main" << endl;

    const auto lines = recorder.file_lines();
    ASSERT_THAT(lines, SizeIs(2));
    EXPECT_EQ(lines[0].message, "fresh");
    EXPECT_EQ(lines[1].message, "main");
    if (first_id != second_id) {
        GTEST_LOG_(INFO) << "the platform gave the second thread a new identifier";
    }
}

TEST(LogStatement, PiecesOfEveryKind) {
    LogRecorder recorder;
    const char* null_text = nullptr;
    char* null_chars = nullptr;
    void* null_pointer = nullptr;
    enum class Kind { A = 7 };
    const unsigned char letter = 65;
    Log::instance << "[" << null_text << "|" << "" << "|" << null_chars << "|" << null_pointer << "|" << true
                  << "|" << letter << "|" << Kind::A << "|" << -12345678901LL << "|" << 42u << "|"
                  << static_cast<unsigned short>(7) << "|" << std::string("s") << "]" << endl;
    ASSERT_THAT(recorder.sink_messages(), SizeIs(1));
    EXPECT_EQ(recorder.sink_messages()[0].message,
              "[(nullptr)||(nullptr)|(nullptr)|1|A|7|-12345678901|42|7|s]");
}

TEST(LogStatement, NonNullPointerIsWrittenAsThePlatformPointerText) {
    LogRecorder recorder;
    int value = 0;
    void* pointer = &value;
    Log::instance << pointer << endl;
    std::ostringstream expected;
    expected << pointer;
    EXPECT_EQ(recorder.sink_messages().at(0).message, expected.str());
}

TEST(LogStatement, OutOfRangeLevelAndComponent) {
    LogRecorder recorder;
    Log::instance << static_cast<Component>(42) << static_cast<Level>(7) << "odd" << endl;
    ASSERT_THAT(recorder.sink_messages(), SizeIs(1));
    EXPECT_EQ(static_cast<int>(recorder.sink_messages()[0].level), 0);
    const auto lines = recorder.file_lines();
    ASSERT_THAT(lines, SizeIs(1));
    EXPECT_EQ(lines[0].component_bit, 1u);
    EXPECT_EQ(static_cast<int>(lines[0].level), 0);
}

struct FilterCase {
    int level;
    unsigned mask;
    Component component;
    Level statement_level;
    bool delivered;
};

class LogFilter : public ::testing::TestWithParam<FilterCase> {};

TEST_P(LogFilter, LoggerLevelAndMaskDecide) {
    const FilterCase& c = GetParam();
    LogRecorder recorder(c.level, c.mask);
    Log::instance << c.component << c.statement_level << "m" << endl;
    EXPECT_EQ(recorder.file_lines().size(), c.delivered ? 1u : 0u);
    EXPECT_THAT(recorder.sink_messages(), SizeIs(1));  // the sink ignores levels and masks
    EXPECT_TRUE(Log::instance.accepts(c.component, c.statement_level));
    Log::instance.set_sink({});
    EXPECT_EQ(Log::instance.accepts(c.component, c.statement_level), c.delivered);
}

constexpr unsigned all_but_network = all_components & ~8u;

INSTANTIATE_TEST_SUITE_P(
    Cases, LogFilter,
    ::testing::Values(FilterCase{4, all_components, Component::Test, Level::Debug, true},
                      FilterCase{4, all_components, Component::Unknown, Level::Error, true},
                      FilterCase{0, all_components, Component::Core, Level::Error, false},
                      FilterCase{1, all_components, Component::Core, Level::Error, true},
                      FilterCase{1, all_components, Component::Core, Level::Warning, false},
                      FilterCase{3, all_components, Component::Core, Level::Info, true},
                      FilterCase{3, all_components, Component::Core, Level::Debug, false},
                      FilterCase{4, all_but_network, Component::Network, Level::Error, false},
                      FilterCase{4, all_but_network, Component::Core, Level::Error, true},
                      FilterCase{4, all_but_network, Component::Support, Level::Error, true},
                      FilterCase{4, 0, Component::Core, Level::Error, false},
                      FilterCase{4, 1, static_cast<Component>(99), Level::Error, true}),
    [](const auto& row) { return corvane::test::param_name(row.index, row.param.delivered ? "written" : "dropped"); });

TEST(LogStatement, ThrowingSinkLeavesTheStatementPending) {
    LogRecorder recorder;
    Log::instance.set_sink([](const std::string&, LogLevel) { throw std::runtime_error("sink failed"); });
    EXPECT_THROW(Log::instance << Component::Core << "kept" << endl, std::runtime_error);
    Log::instance.set_sink({});
    Log::instance << " and more" << endl;
    const auto lines = recorder.file_lines();
    ASSERT_THAT(lines, SizeIs(1));
    EXPECT_EQ(lines[0].message, "kept and more");
}

TEST(LogStatement, ConcurrentStatementsStayWhole) {
    LogRecorder recorder;
    constexpr int thread_count = 4;
    constexpr int statements = 500;
    std::vector<std::thread> threads;
    for (int t = 0; t < thread_count; ++t) {
        threads.emplace_back([t] {
            for (int i = 0; i < statements; ++i) {
                Log::instance << Component::Stream << Level::Debug << "thread " << t << " statement " << i
                              << " of " << statements << endl;
            }
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }

    std::vector<int> next(thread_count, 0);
    const std::regex pattern(R"(thread (\d) statement (\d+) of 500)");
    const auto lines = recorder.file_lines();
    ASSERT_THAT(lines, SizeIs(thread_count * statements));
    for (const auto& line : lines) {
        std::smatch match;
        ASSERT_TRUE(std::regex_match(line.message, match, pattern)) << line.message;
        const int t = std::stoi(match[1]);
        // Each thread's statements arrive whole and in its own order.
        EXPECT_EQ(std::stoi(match[2]), next[t]++);
    }
    EXPECT_THAT(recorder.sink_messages(), SizeIs(thread_count * statements));
}

TEST(LogTimestamp, LocalTimeWithThreeDigitMilliseconds) {
    time::testing::ScopedTimeZone zone("XYZ-05:30");  // 5 h 30 min ahead of UTC
    const std::int64_t base = 1741064767000;          // 2025-03-04T05:06:07Z
    EXPECT_EQ(Logger::timestamp(time::TimePoint(base + 89), false), "2025-03-04 10:36:07.089");
    EXPECT_EQ(Logger::timestamp(time::TimePoint(base + 89), true), "2025-03-04T10-36-07.089");
    EXPECT_EQ(Logger::timestamp(time::TimePoint(base), false), "2025-03-04 10:36:07.000");
    EXPECT_EQ(Logger::timestamp(time::TimePoint(base + 999), false), "2025-03-04 10:36:07.999");
    EXPECT_EQ(Logger::timestamp(time::TimePoint(base + 7), false), "2025-03-04 10:36:07.007");
}

TEST(LogTimestamp, CurrentTimeIsUsed) {
    time::testing::ScopedTimeZone zone("UTC0");
    const auto before = time::TimePoint().milliseconds_since_epoch().count();
    const std::string text = Logger::timestamp(false);
    const auto after = time::TimePoint().milliseconds_since_epoch().count();
    const std::string earliest = Logger::timestamp(time::TimePoint(before), false);
    const std::string latest = Logger::timestamp(time::TimePoint(after), false);
    EXPECT_LE(earliest, text);
    EXPECT_LE(text, latest);
}

TEST(LoggerTexts, LevelAndComponentTexts) {
    EXPECT_EQ(Logger::level_text(LogLevel::Error), "<ERROR>  ");
    EXPECT_EQ(Logger::level_text(LogLevel::Warning), "<WARNING>");
    EXPECT_EQ(Logger::level_text(LogLevel::Info), "<INFO>   ");
    EXPECT_EQ(Logger::level_text(LogLevel::Debug), "<DEBUG>  ");
    EXPECT_EQ(Logger::level_text(static_cast<LogLevel>(0)), "");
    EXPECT_EQ(Logger::level_text(static_cast<LogLevel>(5)), "");

    const std::vector<std::pair<Component, std::string>> components = {
        {Component::Unknown, "Unknown    "}, {Component::Network, "Network    "},
        {Component::Support, "Support    "}, {Component::Core, "Core       "},
        {Component::Wrapper, "Wrapper    "}, {Component::Client, "Client     "},
        {Component::Color, "Color      "},   {Component::Stream, "Stream     "},
        {Component::StreamDtls, "Stream DTLS"}, {Component::AppCore, "AppCore    "},
        {Component::Test, "Test       "},    {Component::Silent, "Unknown    "},
    };
    for (const auto& [component, text] : components) {
        EXPECT_EQ(Logger::component_text(component_mask_bit(component)), text) << static_cast<int>(component);
    }
    EXPECT_EQ(component_mask_bit(Component::Network), 8u);
    EXPECT_EQ(component_mask_bit(Component::Support), 4u);
    EXPECT_EQ(component_mask_bit(Component::Core), 2u);
    EXPECT_EQ(Logger::component_text(2048), "Unknown    ");
    EXPECT_EQ(Logger::component_text(3), "Unknown    ");
    EXPECT_EQ(Logger::component_text(0), "Unknown    ");
}

TEST(ToString, StandardInsertionTexts) {
    EXPECT_EQ(support::to_string(true), "1");
    EXPECT_EQ(support::to_string(false), "0");
    EXPECT_EQ(support::to_string(static_cast<unsigned char>(65)), "A");
    EXPECT_EQ(support::to_string(-17), "-17");
    EXPECT_EQ(support::to_string(4294967295ul), "4294967295");
    const char* text = "abc";
    EXPECT_EQ(support::to_string(text), "abc");
    enum Plain { P = 3 };
    enum class Scoped : unsigned char { S = 200 };
    EXPECT_EQ(support::to_string(P), "3");
    EXPECT_EQ(support::to_string(Scoped::S), "200");
}

}  // namespace
}  // namespace support::log
