#include "Source/Platform/Folders.h"
#include "Source/Platform/Log.h"
#include "common/files/ScratchFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <regex>
#include <set>
#include <sstream>
#include <thread>
#include <vector>

namespace {

using corvane::test::ScratchFolder;

class AppLog : public ::testing::Test {
protected:
    void SetUp() override { Util::SetAppDataFolderOverride(dataFolder.path()); }
    void TearDown() override {
        Util::EnableLogging(false);
        Util::SetAppDataFolderOverride("");
    }

    std::string logText() const { return ScratchFolder::read(dataFolder / "log.txt"); }
    std::string oldLogText() const { return ScratchFolder::read(dataFolder / "log.old.txt"); }

    ScratchFolder dataFolder;
};

const std::regex entryPrefix("[0-9]{6}\\.[0-9]{6}: ");

TEST_F(AppLog, DisabledLogWritesNothingAnywhere) {
    Util::EnableLogging(false);
    testing::internal::CaptureStdout();
    Util::Log("[AppLog] dropped %d\n", 1);
    Util::Print("[AppLog] dropped %d\n", 2);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_FALSE(std::filesystem::exists(dataFolder / "log.txt"));
    EXPECT_FALSE(Util::IsLoggingEnabled());
}

TEST_F(AppLog, EnablingWritesASessionHeaderThenPrefixedEntries) {
    Util::EnableLogging(true);
    EXPECT_TRUE(Util::IsLoggingEnabled());
    EXPECT_EQ(Util::GetLogFilePath(), dataFolder / "log.txt");

    testing::internal::CaptureStdout();
    Util::Log("[AppLog::Test] value %d, text %ls\n", 42, L"wide");
    Util::Print("second\n");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "[AppLog::Test] value 42, text wide\nsecond\n");

    const std::regex layout(
        "\n\n-{20} New log at [A-Z][a-z]{2} [A-Z][a-z]{2} [ 0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2} [0-9]{4}\n\n\n"
        "[0-9]{6}\\.[0-9]{6}: \\[AppLog::Test\\] value 42, text wide\n"
        "[0-9]{6}\\.[0-9]{6}: second\n");
    EXPECT_TRUE(std::regex_match(logText(), layout)) << logText();

    // Disabling drops messages but keeps the prepared file for direct writes.
    Util::EnableLogging(false);
    Util::Log("dropped\n");
    Util::WriteToLogFile(std::wstring(L"Zo\u00EB \u20AC\n"));
    const std::string text = logText();
    EXPECT_EQ(text.find("dropped"), std::string::npos);
    EXPECT_EQ(text.substr(text.size() - 9), "Zo\xC3\xAB \xE2\x82\xAC\n");
}

// What is logged before the setting is known waits for it: written after the header when the log
// is switched on, dropped when it is switched off; either way the keeping ends.
TEST_F(AppLog, KeptMessagesWaitForTheSetting) {
    struct Case {
        const char* name;
        bool enable;
        std::string expectedLog;  // as a pattern
    };
    const std::string header = "\n\n-{20} New log at [^\n]*\n\n\n";
    const std::string prefix = "[0-9]{6}\\.[0-9]{6}: ";
    const std::vector<Case> cases = {
        {"switched on", true, header + prefix + "kept 1\n" + prefix + "kept 2\n" + prefix + "after\n"},
        {"switched off", false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(dataFolder / "log.txt");
        Util::KeepLogUntilEnabled();
        testing::internal::CaptureStdout();
        Util::Log("kept %d\n", 1);
        Util::Print("kept %d\n", 2);
        Util::EnableLogging(c.enable);
        Util::Log("after\n");
        const std::string shown = testing::internal::GetCapturedStdout();
        Util::EnableLogging(false);
        // Keeping has ended: a message now is neither kept nor written by a later switch-on.
        Util::Log("too late\n");
        Util::EnableLogging(true);
        Util::EnableLogging(false);
        const std::string text = std::filesystem::exists(dataFolder / "log.txt") ? logText() : std::string();
        EXPECT_EQ(text.find("too late"), std::string::npos) << text;
        if (c.enable) {
            EXPECT_EQ(shown, "kept 1\nkept 2\nafter\n");
            EXPECT_TRUE(std::regex_search(text, std::regex("^" + c.expectedLog))) << text;
        } else {
            EXPECT_EQ(shown, "");
            EXPECT_EQ(text.find("kept"), std::string::npos) << text;
        }
    }
}

TEST_F(AppLog, LongMessagesAreCutTo2047BytesInFileAndOutput) {
    Util::EnableLogging(true);
    const std::string message(3000, 'm');
    testing::internal::CaptureStdout();
    Util::Log("%s", message.c_str());
    EXPECT_EQ(testing::internal::GetCapturedStdout(), message.substr(0, 2047));
    const std::string text = logText();
    ASSERT_GT(text.size(), 2049u);
    EXPECT_TRUE(text.substr(text.size() - 2049) == ": " + message.substr(0, 2047));
}

TEST_F(AppLog, RotatesOnceTheFileHasReachedOneMebibyte) {
    struct Case {
        std::size_t existingSize;
        bool rotates;
    };
    for (const Case& test : {Case{1048575, false}, Case{1048576, true}}) {
        Util::EnableLogging(true);
        std::filesystem::remove(dataFolder / "log.old.txt");
        const std::string existing(test.existingSize, 'o');
        ScratchFolder::write(dataFolder / "log.txt", existing);

        Util::WriteToLogFile(std::string("entry\n"));

        const std::string text = logText();
        if (test.rotates) {
            EXPECT_EQ(oldLogText(), existing);
            EXPECT_TRUE(std::regex_match(text, std::regex("[0-9]{6}\\.[0-9]{6}: entry\n"))) << text.substr(0, 80);
        } else {
            EXPECT_FALSE(std::filesystem::exists(dataFolder / "log.old.txt"));
            EXPECT_EQ(text.size(), test.existingSize + 15 + 6);
            EXPECT_EQ(text.substr(text.size() - 6), "entry\n");
        }
    }
}

TEST_F(AppLog, MissingFolderSkipsTheFileButNotTheOutput) {
    Util::SetAppDataFolderOverride(dataFolder / "not-there");
    Util::EnableLogging(true);
    testing::internal::CaptureStdout();
    Util::Log("still printed\n");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "still printed\n");
    EXPECT_FALSE(std::filesystem::exists(dataFolder / "not-there"));
    EXPECT_EQ(Util::OpenLogFile(), nullptr);
}

TEST(AppLogPath, EmptyUntilTheLogIsFirstEnabled) {
    // A fresh process, where the log has never been prepared.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(std::exit(Util::GetLogFilePath().empty() ? 0 : 1), testing::ExitedWithCode(0), "");
}

TEST(AppLogPrefix, FillsThirteenCharactersAndGrowsInsteadOfOverflowing) {
    EXPECT_EQ(Util::FormatLogPrefix(12.5), "000012.500000: ");
    EXPECT_EQ(Util::FormatLogPrefix(0), "000000.000000: ");
    EXPECT_EQ(Util::FormatLogPrefix(999999.5), "999999.500000: ");
    EXPECT_EQ(Util::FormatLogPrefix(1234567.25), "1234567.250000: ");
    EXPECT_EQ(Util::FormatLogPrefix(1e12), "1000000000000.000000: ");
}

// Eight threads log 5 000 lines each while the file rotates: every line arrives once, whole, in
// log.old.txt or log.txt.
TEST_F(AppLog, ThreadsNeverInterleaveOrLoseLinesAcrossARotation) {
    constexpr int threadCount = 8;
    constexpr int linesPerThread = 5000;
    Util::EnableLogging(true);

    testing::internal::CaptureStdout();
    std::vector<std::thread> threads;
    for (int thread = 0; thread < threadCount; ++thread) {
        threads.emplace_back([thread] {
            for (int line = 0; line < linesPerThread; ++line) {
                Util::Log("[Worker%d] line %05d of the run\n", thread, line);
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    testing::internal::GetCapturedStdout();

    const std::string old = oldLogText();
    ASSERT_FALSE(old.empty()) << "the run is meant to rotate the file once";
    const std::regex entry("[0-9]{6}\\.[0-9]{6}: \\[Worker([0-7])\\] line ([0-9]{5}) of the run");
    std::set<std::pair<int, int>> seen;
    int malformed = 0;
    for (const std::string& text : {old, logText()}) {
        std::istringstream lines(text);
        std::string line;
        while (std::getline(lines, line)) {
            if (line.empty() || line.find(" New log at ") != std::string::npos) {
                continue;
            }
            std::smatch match;
            if (!std::regex_match(line, match, entry)) {
                ++malformed;
                ADD_FAILURE() << "malformed line: " << line.substr(0, 120);
                continue;
            }
            EXPECT_TRUE(seen.emplace(std::stoi(match[1]), std::stoi(match[2])).second) << line;
        }
        if (malformed > 5) {
            break;
        }
    }
    EXPECT_EQ(seen.size(), static_cast<std::size_t>(threadCount * linesPerThread));
}

}  // namespace
