#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "LogRecorder.h"
#include "common/files/ScratchFolder.h"
#include "support/log/Log.h"
#include "support/log/LoggerConsole.h"
#include "support/log/LoggerFile.h"
#include "support/log/LoggerFileDelegateProviderImpl.h"
#include "support/log/LoggerFileDelegator.h"

namespace support::log {
namespace {

namespace fs = std::filesystem;
using ::testing::SizeIs;
using corvane::test::ScratchFolder;

const std::string time_text = "2025-03-04 05:06:07.089";
const std::string prefix = "2025-03-04 05:06:07.089 QirSDK::Core        ~ <INFO>   : ";

std::string console_output(const std::string& message) {
    LoggerConsole console(3, all_components);
    ::testing::internal::CaptureStdout();
    console.log(time_text, LogLevel::Info, 2, "QirSDK", message);
    return ::testing::internal::GetCapturedStdout();
}

TEST(LoggerConsole, PrefixIs57Bytes) { EXPECT_EQ(prefix.size(), 57u); }

TEST(LoggerConsole, LongMessageIsCutInto453BytePieces) {
    std::string message;
    for (int i = 0; i < 1000; ++i) {
        message.push_back(static_cast<char>('a' + i % 26));
    }
    const std::string expected = prefix + message.substr(0, 453) + "\n" + prefix + message.substr(453, 453) +
                                 "\n" + prefix + message.substr(906) + "\n";
    EXPECT_EQ(console_output(message), expected);
}

TEST(LoggerConsole, LinesOfTheMessage) {
    struct Case {
        std::string message;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"a\n\nb", prefix + "a\n" + prefix + "b\n"},
        {"ends with a line feed\n", prefix + "ends with a line feed\n"},
        {"", ""},
        {"\n\n", ""},
        {"carriage\r\nreturn", prefix + "carriage\r\n" + prefix + "return\n"},
        {std::string(453, 'x'), prefix + std::string(453, 'x') + "\n"},
        {std::string(454, 'x') + "\ny", prefix + std::string(453, 'x') + "\n" + prefix + "x\n" + prefix + "y\n"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(console_output(c.message), c.expected) << c.message;
    }
}

TEST(LoggerConsole, LineNeverExceeds510BytesWithOtherPrefixes) {
    LoggerConsole console(4, all_components);
    ::testing::internal::CaptureStdout();
    console.log(time_text, LogLevel::Warning, 256, "QirSDK", std::string(2000, 'z'));
    const std::string output = ::testing::internal::GetCapturedStdout();
    std::istringstream lines(output);
    std::string line;
    std::size_t carried = 0;
    while (std::getline(lines, line)) {
        EXPECT_LE(line.size(), 510u);
        EXPECT_EQ(line.rfind("2025-03-04 05:06:07.089 QirSDK::Stream DTLS ~ <WARNING>: ", 0), 0u);
        carried += line.size() - 57;
    }
    EXPECT_EQ(carried, 2000u);
}

std::string read_file(const fs::path& path) {
    std::ifstream stream(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(stream), {});
}

TEST(LoggerFile, WritesWholeRecordsIntoATimeNamedFile) {
    ScratchFolder directory;
    {
        LoggerFile file(4, all_components, directory.path().c_str());
        file.log(time_text, LogLevel::Info, 2, "QirSDK", "a\n\nb");
        file.log(time_text, LogLevel::Info, 2, "QirSDK", "");
        file.log(time_text, LogLevel::Info, 2, "QirSDK", "last\n");
    }
    const auto files = directory.entries();
    ASSERT_THAT(files, SizeIs(1));
    EXPECT_TRUE(std::regex_match(files[0].filename().string(),
                                 std::regex(R"(\d{4}-\d\d-\d\dT\d\d-\d\d-\d\d\.\d{3}\.log)")))
        << files[0];
    EXPECT_EQ(read_file(files[0]), prefix + "a\n\nb\n" + prefix + "\n" + prefix + "last\n\n");

    struct stat status {};
    ASSERT_EQ(::stat(files[0].c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0600u);
}

TEST(LoggerFile, FileNameIsTheLocalTimeOfOpening) {
    ScratchFolder directory;
    LoggerFile file(4, all_components, directory.path().c_str());
    const std::string before = Logger::timestamp(true);
    file.log(time_text, LogLevel::Info, 2, "QirSDK", "m");
    const std::string after = Logger::timestamp(true);
    const auto files = directory.entries();
    ASSERT_THAT(files, SizeIs(1));
    const std::string name = files[0].filename().string();
    EXPECT_LE(before + ".log", name);
    EXPECT_LE(name, after + ".log");
}

TEST(LoggerFile, NoFileWithoutAUsableDirectory) {
    ScratchFolder directory;
    const fs::path previous = fs::current_path();
    fs::current_path(directory.path());
    for (const char* unusable : {"", ":memory:"}) {
        LoggerFile file(4, all_components, unusable);
        file.log(time_text, LogLevel::Error, 2, "QirSDK", "dropped");
    }
    fs::current_path(previous);
    EXPECT_TRUE(directory.entries().empty());
}

TEST(LoggerFile, MissingDirectoryIsRetriedWithTheNextMessage) {
    ScratchFolder directory;
    const fs::path later = fs::path(directory.path()) / "later";
    LoggerFile file(4, all_components, later.c_str());
    file.log(time_text, LogLevel::Info, 2, "QirSDK", "lost");
    EXPECT_FALSE(fs::exists(later));
    fs::create_directory(later);
    file.log(time_text, LogLevel::Info, 2, "QirSDK", "kept");
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(later)) {
        files.push_back(entry.path());
    }
    ASSERT_THAT(files, SizeIs(1));
    EXPECT_EQ(read_file(files[0]), prefix + "kept\n");
}

TEST(LoggerFile, DirectoryWithTrailingSlashIsUsedAsGiven) {
    ScratchFolder directory;
    const std::string with_slash = directory.path() + "/";
    LoggerFile file(4, all_components, with_slash.c_str());
    file.log(time_text, LogLevel::Info, 2, "QirSDK", "m");
    EXPECT_THAT(directory.entries(), SizeIs(1));
}

// Delegators replace the process-wide default provider, so each test gives the log's file slot
// a fresh one afterwards.
class LoggerFileDelegatorTest : public ::testing::Test {
protected:
    void TearDown() override {
        LoggerFileDelegator::set_delegate_provider(nullptr);
        Log::instance.set_file_directory("");
    }
};

TEST_F(LoggerFileDelegatorTest, EveryDelegatorWritesThroughTheLatestDefaultProvider) {
    ScratchFolder first_directory;
    ScratchFolder second_directory;
    LoggerFileDelegator first(4, all_components, first_directory.path().c_str());
    LoggerFileDelegator second(4, all_components, second_directory.path().c_str());
    first.log(time_text, LogLevel::Info, 2, "QirSDK", "one");
    second.log(time_text, LogLevel::Info, 2, "QirSDK", "two");

    EXPECT_TRUE(first_directory.entries().empty());
    const auto files = second_directory.entries();
    ASSERT_THAT(files, SizeIs(1));
    EXPECT_EQ(read_file(files[0]), prefix + "one\n" + prefix + "two\n");
    EXPECT_EQ(LoggerFileDelegator::default_delegate()->directory(), second_directory.path());
}

TEST_F(LoggerFileDelegatorTest, OverrideProviderTakesEveryMessageUntilRemoved) {
    ScratchFolder directory;
    LoggerFileDelegator delegator(4, all_components, directory.path().c_str());
    auto recording = std::make_shared<testing::RecordingFileLogger>();
    LoggerFileDelegator::set_delegate_provider(std::make_shared<testing::RecordingProvider>(recording));
    delegator.log(time_text, LogLevel::Warning, 8, "QirSDK", "to the override");
    EXPECT_TRUE(directory.entries().empty());
    ASSERT_THAT(recording->lines(), SizeIs(1));
    EXPECT_EQ(recording->lines()[0].message, "to the override");
    EXPECT_EQ(recording->lines()[0].component_bit, 8u);

    LoggerFileDelegator::set_delegate_provider(nullptr);
    delegator.log(time_text, LogLevel::Warning, 8, "QirSDK", "to the file");
    EXPECT_THAT(recording->lines(), SizeIs(1));
    EXPECT_THAT(directory.entries(), SizeIs(1));
}

TEST(LoggerFileDelegateProviderImpl, MakeGivesTheSameLogger) {
    LoggerFileDelegateProviderImpl provider(2, 4, "/nowhere");
    const auto logger = provider.make();
    EXPECT_EQ(logger, provider.make());
    EXPECT_EQ(logger->level(), 2);
    EXPECT_EQ(logger->component_mask(), 4u);
    EXPECT_EQ(logger->directory(), "/nowhere");
}

TEST_F(LoggerFileDelegatorTest, LogWritesFilesAfterSetFileDirectoryKeepingLevelAndMask) {
    ScratchFolder directory;
    Log::instance.configure_console(0, all_components);
    Log::instance.configure_file(2, 8);  // warnings and errors of Network only
    Log::instance.set_file_directory(directory.path().c_str());
    Log::instance << Component::Network << Level::Info << "info" << endl;
    Log::instance << Component::Core << Level::Error << "core" << endl;
    EXPECT_TRUE(directory.entries().empty());
    Log::instance << Component::Network << Level::Warning << "HttpRequest: retry" << endl;
    Log::instance.configure_file(0, all_components);
    Log::instance.configure_console(3, all_components);

    const auto files = directory.entries();
    ASSERT_THAT(files, SizeIs(1));
    const std::string content = read_file(files[0]);
    EXPECT_TRUE(std::regex_match(content, std::regex(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3} )"
                                                     R"(QirSDK::Network     ~ <WARNING>: HttpRequest: retry\n)")))
        << content;
}

}  // namespace
}  // namespace support::log
