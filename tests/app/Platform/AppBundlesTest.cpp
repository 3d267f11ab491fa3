#include "Source/Platform/AppBundles.h"
#include "common/files/ScratchFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace {

using corvane::test::ScratchFolder;

class AppBundles : public ::testing::Test {
protected:
    void SetUp() override {
        const char* previous = std::getenv("XDG_DATA_DIRS");
        hadDataDirs = previous != nullptr;
        oldDataDirs = hadDataDirs ? previous : "";
        setenv("XDG_DATA_DIRS", (scratch / "share").c_str(), 1);
        std::filesystem::create_directories(scratch / "share/icons/hicolor/48x48/apps");
        ScratchFolder::write(scratch / "share/icons/hicolor/48x48/apps/game-icon.png", "png");
    }
    void TearDown() override {
        hadDataDirs ? setenv("XDG_DATA_DIRS", oldDataDirs.c_str(), 1) : unsetenv("XDG_DATA_DIRS");
    }
    std::string entry(const std::string& name, const std::string& body) {
        const std::string path = scratch / name;
        ScratchFolder::write(path, body);
        return path;
    }

    ScratchFolder scratch;
    bool hadDataDirs = false;
    std::string oldDataDirs;
};

TEST_F(AppBundles, DesktopEntryGivesNameIconAndExecutable) {
    const std::string game = entry("My Game.desktop",
                                   "# a game\n[Desktop Entry]\nType=Application\nName=My\\sGame 2\n"
                                   "Icon=game-icon\nExec=\"/opt/my game/run\" %U\n[Desktop Action x]\nName=Other\n");
    const std::optional<Util::AppInfo> info = Util::GetAppInfoDictionary("file://" + game);
    ASSERT_TRUE(info);
    EXPECT_EQ(info->at("Name"), "My Game 2");
    EXPECT_EQ(info->count("Type"), 1u);

    const std::wstring wide(game.begin(), game.end());
    EXPECT_EQ(Util::GetAppDisplayName(wide), L"My Game 2");
    EXPECT_EQ(Util::GetAppDisplayName(L"file:///usr/games/tetris"), L"tetris");
    EXPECT_EQ(Util::GetAppIconPath(wide), scratch / "share/icons/hicolor/48x48/apps/game-icon.png");
    EXPECT_FALSE(Util::IsSteamLink(game));
    EXPECT_EQ(Util::GetAppBundlePath(L"/opt/My.app.backup/bin/My"),
              L"/opt/My.app.backup/bin/My");
    // A file the user chose in a file dialog is the program at that path.
    EXPECT_EQ(Util::GetAppBundlePath(L"file:///opt/My.app.backup/bin/My"), L"/opt/My.app.backup/bin/My");
}

TEST_F(AppBundles, MissingIconsAndEntriesFallBack) {
    const std::string noIcon = entry("plain.desktop", "[Desktop Entry]\nName=Plain\nExec=plain\n");
    const std::string unknownIcon = entry("unknown.desktop", "[Desktop Entry]\nIcon=not-installed\n");
    const std::string absoluteIcon = entry("absolute.desktop", "[Desktop Entry]\nIcon=" + (scratch / "share/icons/hicolor/48x48/apps/game-icon.png") + "\n");
    EXPECT_EQ(Util::GetAppIconPath(std::wstring(noIcon.begin(), noIcon.end())), Util::GetDefaultAppIconPath());
    EXPECT_EQ(Util::GetAppIconPath(std::wstring(unknownIcon.begin(), unknownIcon.end())), Util::GetDefaultAppIconPath());
    EXPECT_EQ(Util::GetAppIconPath(std::wstring(absoluteIcon.begin(), absoluteIcon.end())),
              scratch / "share/icons/hicolor/48x48/apps/game-icon.png");
    EXPECT_EQ(Util::GetAppIconPath(L"/usr/bin/true"), Util::GetDefaultAppIconPath());
    EXPECT_EQ(Util::GetAppIconPath(L""), "");

    EXPECT_FALSE(Util::GetAppInfoDictionary(""));
    EXPECT_FALSE(Util::GetAppInfoDictionary(scratch / "missing.desktop"));
    EXPECT_FALSE(Util::GetAppInfoDictionary(entry("nogroup.desktop", "Name=x\n")));
    EXPECT_FALSE(Util::GetAppInfoDictionary("/usr/bin/true"));
}

// The generic executable icon comes from the installed themes: Debian 12's Adwaita has it in sized
// folders only, a scalable one of the generic theme goes first, and without either there is none.
TEST_F(AppBundles, DefaultIconIsTheThemesExecutableIcon) {
    const std::string plainProgram = "/usr/bin/true";
    EXPECT_EQ(Util::GetDefaultAppIconPath(), "") << "no theme in the data folders has one";
    EXPECT_EQ(Util::GetAppIconPath(std::wstring(plainProgram.begin(), plainProgram.end())), "");

    const std::string adwaita = scratch / "share/icons/Adwaita/48x48/mimetypes/application-x-executable.png";
    std::filesystem::create_directories(std::filesystem::path(adwaita).parent_path());
    ScratchFolder::write(adwaita, "png");
    std::filesystem::create_directories(scratch / "share/icons/Adwaita/512x512/mimetypes");
    ScratchFolder::write(scratch / "share/icons/Adwaita/512x512/mimetypes/application-x-executable-symbolic.png", "png");
    EXPECT_EQ(Util::GetDefaultAppIconPath(), adwaita);
    EXPECT_EQ(Util::GetAppIconPath(std::wstring(plainProgram.begin(), plainProgram.end())), adwaita);

    const std::string generic = scratch / "share/icons/hicolor/scalable/mimetypes/application-x-executable.svg";
    std::filesystem::create_directories(std::filesystem::path(generic).parent_path());
    ScratchFolder::write(generic, "<svg/>");
    EXPECT_EQ(Util::GetDefaultAppIconPath(), generic);
}

TEST_F(AppBundles, ShellScriptProgramsAreLinks) {
    const std::vector<std::pair<std::string, bool>> execs = {
        {"/home/u/.steam/run.sh", true},
        {"\"/home/u/my games/start.sh\" -fullscreen", true},
        {"\"/opt/odd \\\"x\\\"/go.sh\"", true},
        {"a.sh.sh", false},
        {"run.shx", false},
        {"/usr/games/game", false},
        {"", false},
    };

    int index = 0;
    for (const auto& [exec, link] : execs) {
        const std::string path = entry("e" + std::to_string(index++) + ".desktop", "[Desktop Entry]\nExec=" + exec + "\n");
        EXPECT_EQ(Util::IsSteamLink(path), link) << exec;
    }
    EXPECT_FALSE(Util::IsSteamLink(entry("noexec.desktop", "[Desktop Entry]\nName=x\n")));
    EXPECT_TRUE(Util::IsSteamLink("file:///home/u/launch.sh"));
    EXPECT_FALSE(Util::IsSteamLink(""));
}

}  // namespace
