#include "tests/common/app/IsolatedUserFolders.h"

#include "Source/Config/ConfigPlatform.h"
#include "Source/Platform/Folders.h"

#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include <QStandardPaths>
#include <QString>

#include <string>

namespace {

bool IsInside(const std::string& path, const std::string& folder) {
    return path.compare(0, folder.size() + 1, folder + "/") == 0;
}

std::string RealHome() {
    const passwd* entry = getpwuid(getuid());
    return entry != nullptr && entry->pw_dir != nullptr ? entry->pw_dir : std::string();
}

}  // namespace

// Every folder through which the program (or Qt on its behalf) finds the user's data, settings
// and caches lies inside the test home, never in the home of the user running the tests.
TEST(UserFoldersIsolationTest, TheProgramsFoldersLieInTheTestHomeNotTheRealOne) {
    const std::string testHome = AppTest::IsolatedUserFolders::Home();
    const std::string realHome = RealHome();
    ASSERT_FALSE(realHome.empty());
    ASSERT_NE(testHome, realHome);
    ASSERT_FALSE(IsInside(testHome, realHome)) << testHome;

    const std::pair<const char*, std::string> folders[] = {
        {"home", Util::GetHomeFolder() + "/"},
        {"data", Util::GetAppDataFolder()},
        {"configuration", Corvane::Config::Platform::AppDataFolder()},
        {"Qt data", QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation).toStdString()},
        {"Qt config", QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation).toStdString()},
        {"Qt cache", QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation).toStdString()},
        {"Qt home", QStandardPaths::writableLocation(QStandardPaths::HomeLocation).toStdString() + "/"},
    };
    for (const auto& [name, path] : folders) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(IsInside(path, testHome) || path == testHome + "/") << path;
        EXPECT_FALSE(IsInside(path, realHome)) << path;
    }
}
