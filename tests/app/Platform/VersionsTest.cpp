#include "Source/Platform/Folders.h"
#include "Source/Platform/Installation.h"
#include "Source/Platform/Log.h"
#include "Source/Platform/TextConversions.h"
#include "Source/Platform/Versions.h"
#include "common/app/AppLogSession.h"
#include "common/files/ScratchFolder.h"

#include <gtest/gtest.h>

#include <sys/utsname.h>

#include <array>
#include <fstream>
#include <thread>

namespace {

using corvane::test::ScratchFolder;

// Counts the "wrong version string" messages that one call writes to the log.
class VersionParsing : public ::testing::Test {
protected:
    int messagesLogged() const {
        const std::string text = ScratchFolder::read(dataFolder / "log.txt");
        int count = 0;
        for (std::size_t at = text.find("Error wrong version string"); at != std::string::npos;
             at = text.find("Error wrong version string", at + 1)) {
            ++count;
        }
        return count;
    }

    ScratchFolder dataFolder;
    corvane::test::AppLogSession appLog{dataFolder.path()};
};

struct ParseCase {
    std::string text;
    std::array<uint32_t, 4> parts;
    int messages;
};

TEST_F(VersionParsing, SplitsUpToFourPartsAndLogsEachPartThatIsNoNumber) {
    const std::vector<ParseCase> cases = {
        {"2.1", {2, 1, 0, 0}, 0},
        {"1.2.3-beta", {1, 2, 3, 0}, 0},
        {"1.2.3.4.5", {1, 2, 3, 4}, 0},
        {"2.5.0.7", {2, 5, 0, 7}, 0},
        {" 7", {7, 0, 0, 0}, 0},
        {"-1.0", {4294967295u, 0, 0, 0}, 0},
        {"v1.2", {0, 2, 0, 0}, 1},
        {"", {0, 0, 0, 0}, 1},
        {"1..3", {1, 0, 3, 0}, 1},
        {"1.", {1, 0, 0, 0}, 1},
        {"99999999999.1", {0, 1, 0, 0}, 1},
        {"beta.x.y.z", {0, 0, 0, 0}, 4},
    };
    int loggedBefore = 0;
    for (const ParseCase& test : cases) {
        std::array<uint32_t, 4> parts{11, 11, 11, 11};
        Util::ParseVersion(test.text, parts[0], parts[1], parts[2], parts[3]);
        EXPECT_EQ(parts, test.parts) << "'" << test.text << "'";
        const int logged = messagesLogged();
        EXPECT_EQ(logged - loggedBefore, test.messages) << "'" << test.text << "'";
        loggedBefore = logged;
    }
}

TEST(Versions, ComparesPartByPartAsNumbers) {
    const std::vector<std::tuple<std::string, std::string, int32_t>> cases = {
        {"1.10", "1.9", 3},   {"1.2.3", "1.2.4", -1},  {"3.0", "2.9.9.9", 4}, {"2.0", "2.0.0.0", 0},
        {"1.0.0.2", "1.0.0.1", 1}, {"1.0.1", "1.0.0.9", 2}, {"0.9", "1.0", -1},
    };
    for (const auto& [first, second, expected] : cases) {
        EXPECT_EQ(Util::CompareVersions(first, second), expected) << first << " vs " << second;
    }
}

TEST(Versions, SystemVersionComparesWithTheKernelRelease) {
    EXPECT_FALSE(Util::IsOSVersionAtLeast(""));
    EXPECT_FALSE(Util::IsOSVersionAtLeast("0.0"));
    EXPECT_TRUE(Util::IsOSVersionAtLeast("0.0.0.1")) << "the build part is not passed on";
    EXPECT_TRUE(Util::IsOSVersionAtLeast("2.6"));
    EXPECT_FALSE(Util::IsOSVersionAtLeast("999.0"));
    utsname name {};
    ASSERT_EQ(uname(&name), 0);
    EXPECT_NE(Util::GetOSVersionString().find(name.release), std::string::npos) << Util::GetOSVersionString();
}

TEST(AppVersion, LowerCaseRunsBecomeOneDot) {
    EXPECT_EQ(Util::MakeAppVersionText("2.4.1"), L"2.4.1");
    EXPECT_EQ(Util::MakeAppVersionText("2.5.0b7"), L"2.5.0.7");
    EXPECT_EQ(Util::MakeAppVersionText("2.5.0beta"), L"2.5.0.");
    EXPECT_EQ(Util::MakeAppVersionText("2.5.0RC1"), L"2.5.0RC1");
    EXPECT_EQ(Util::MakeAppVersionText(""), L"");
    EXPECT_EQ(Util::MakeAppVersionText("a1bc2.d"), L".1.2..");
    EXPECT_EQ(Util::MakeAppVersionText("2.5.0-rc.1z"), L"2.5.0-..1.");
    const std::wstring own = Util::GetAppVersion();
    EXPECT_FALSE(own.empty());
    EXPECT_GT(Util::CompareVersions(Util::ToUtf8(own), "0.0.0.0"), 0) << "the build's own version is a real one";
}

TEST(ThreadName, LongNamesAreCutToFifteenBytes) {
    const std::vector<std::pair<const char*, std::string>> cases = {
        {"Executor", "Executor"}, {"ALSInpterpolation", "ALSInpterpolati"}, {"MultiScreenCapture", "MultiScreenCapt"}};
    for (const auto& [name, expected] : cases) {
        std::string seen;
        std::thread worker([&seen, name = name] {
            Util::SetThreadName(nullptr, name);
            std::ifstream comm("/proc/thread-self/comm");
            std::getline(comm, seen);
        });
        worker.join();
        EXPECT_EQ(seen, expected);
    }
}

}  // namespace
