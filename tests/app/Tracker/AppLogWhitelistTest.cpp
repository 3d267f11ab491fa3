#include "Source/Tracker/AppLogWhitelist.h"
#include "Source/Tracker/ApplicationFilter.h"
#include "Source/Tracker/HostedGameRules.h"
#include "common/app/TrackerFakes.h"

#include <gtest/gtest.h>

namespace Corvane {
namespace {

Util::Process Window(const std::wstring& path, const std::wstring& title, const std::wstring& name = L"") {
    Util::Process process;
    process.path = path;
    process.title = title;
    process.name = name;
    return process;
}

class AppLogWhitelistTest : public ::testing::Test {
protected:
    void SetUp() override { TestQt::EnsureCoreApplication(); }
    AppLogWhitelist& whitelist = AppLogWhitelist::Instance();
};

TEST_F(AppLogWhitelistTest, DeliveredListsLoadWhole) {
    EXPECT_EQ(whitelist.GetEntries().size(), 235u);
    EXPECT_EQ(whitelist.GetFilters().size(), 5u);
}

TEST_F(AppLogWhitelistTest, FirstMatchNamesTheServiceAndItsBrowser) {
    struct Case {
        Util::Process window;
        std::string environment;
        std::string name;
        bool drm;
    };
    const Case cases[] = {
        {Window(L"/opt/google/chrome/chrome", L"Netflix - Google Chrome"), "Chrome", "Netflix", true},
        {Window(L"/usr/lib/firefox-esr/firefox-esr", L"Netflix — Mozilla Firefox"), "Firefox", "Netflix", false},
        {Window(L"/opt/google/chrome/CHROME", L"netflix"), "Chrome", "Netflix", true},  // any case
        {Window(L"/usr/bin/vlc", L"film.mkv - VLC media player"), "Native", "VLC", false},
        {Window(L"/usr/bin/corvane", L"Netflix"), "UNKNOWN", "UNKNOWN", false},  // the program itself
        {Window(L"/usr/bin/editor", L"Netflix"), "UNKNOWN", "UNKNOWN", false},
        {Window(L"", L"Netflix"), "UNKNOWN", "UNKNOWN", false},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(std::string(test.window.path.begin(), test.window.path.end()));
        const auto entry = whitelist.FirstMatch(test.window);
        EXPECT_EQ(entry.logEnvironment, test.environment);
        EXPECT_EQ(entry.logName, test.name);
        EXPECT_EQ(entry.drm, test.drm);
    }
}

TEST_F(AppLogWhitelistTest, FiltersSeeOnlyTheProgramsName) {
    std::string processName;
    EXPECT_TRUE(whitelist.IsFiltered(Window(L"/usr/bin/Corvane", L""), processName));
    EXPECT_EQ(processName, "Corvane");
    EXPECT_FALSE(whitelist.IsFiltered(Window(L"/usr/lib/systemd/systemd-logind/", L""), processName));
    EXPECT_EQ(processName, "systemd-logind");
}

TEST_F(AppLogWhitelistTest, SessionChoiceNeedsMoreHitsThanUnmatchedAndResetsCounts) {
    AppLogWhitelist local(R"(.*Corvane.*\.(app|exe))" "\n",
                          R"json({"applogwhitelist":[
                             {"process_matcher":"chrome","window_matcher":"Netflix","log_app_environment":"Chrome","log_app_name":"Netflix","drm":true,"type":"video"},
                             {"process_matcher":"spotify","window_matcher":"(.*)","log_app_environment":"Native","log_app_name":"Spotify","drm":false,"type":"music"},
                             {"process_matcher":"(","window_matcher":"x","log_app_environment":"Native","log_app_name":"Broken","drm":false,"type":"music"}]})json");
    ASSERT_EQ(local.GetEntries().size(), 2u);  // the element that does not compile is skipped
    for (int index = 0; index < 10; ++index) {
        local.AddHit(0);
        local.AddHit(1);
    }
    EXPECT_EQ(local.SessionChoice(5).logName, "Netflix");  // earlier entry wins the tie
    for (const auto& entry : local.GetEntries()) {
        EXPECT_EQ(entry.hitCount, 0);
    }
    for (int index = 0; index < 3; ++index) {
        local.AddHit(0);
    }
    EXPECT_EQ(local.SessionChoice(3).logName, "UNKNOWN");
}

TEST_F(AppLogWhitelistTest, BrokenWhitelistGivesNoEntries) {
    AppLogWhitelist notJson("", "not json");
    EXPECT_TRUE(notJson.GetEntries().empty());
    AppLogWhitelist withBom("", "\xEF\xBB\xBF{\"applogwhitelist\":[]}");
    EXPECT_TRUE(withBom.GetEntries().empty());
    EXPECT_EQ(withBom.FirstMatch(Window(L"/usr/bin/x", L"y")).logName, "UNKNOWN");
}

TEST_F(AppLogWhitelistTest, ApplicationFilterKeepsGamesAndDropsBrowsersAndSystemParts) {
    struct Case {
        Util::Process window;
        bool ignored;
        std::string type;
    };
    const Case cases[] = {
        {Window(L"/usr/bin/corvane", L"Corvane"), true, ""},
        {Window(L"/usr/lib/systemd/systemd", L""), true, ""},
        {Window(L"/usr/bin/firefox", L"YouTube — Mozilla Firefox"), true, "video"},
        {Window(L"/opt/dota/dota2", L"Dota 2"), false, "game"},
        {Window(L"/usr/bin/vlc", L"film"), false, "video"},           // native players are kept
        {Window(L"/usr/bin/firefox", L"Just a page"), true, "video"},  // a browser by process only
        {Window(L"/home/u/.steam/hl2_linux", L"Team Fortress 2"), false, "game"},
        {Window(L"/home/u/.steam/hl2_linux", L"Some Mod"), false, "game"},  // a game engine's host
        {Window(L"/usr/games/supertux2", L"SuperTux"), false, ""},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(std::string(test.window.path.begin(), test.window.path.end()));
        std::string type;
        EXPECT_EQ(IsIgnoredApplication(AppLogWhitelist::Instance(), test.window, type), test.ignored);
        EXPECT_EQ(type, test.type);
    }
}

TEST(HostedGameRules, MinecraftRuleWantsAJavaRuntimeAndTheNameInTheTitle) {
    struct Case {
        std::wstring name;
        std::wstring path;
        std::wstring sandbox;
        bool holds;
    };
    const Case cases[] = {
        {L"Minecraft 1.20.1", L"/usr/lib/jvm/java-17-openjdk-amd64/bin/java", L"/usr/lib/jvm/java-17-openjdk-amd64/bin/java", true},
        {L"Minecraft 1.20.1", L"/opt/java/javaws", L"/opt/java/javaws", false},
        {L"Minecraft", L"/usr/bin/java", L"", false},  // not hosted
        {L"Other Game", L"/usr/bin/java", L"/usr/bin/java", false},
    };
    for (const Case& test : cases) {
        std::wstring name = test.name;
        std::wstring path = test.path;
        EXPECT_EQ(ApplyMinecraftRule(name, path, test.sandbox), test.holds);
        if (test.holds) {
            EXPECT_EQ(name, L"Minecraft");
            EXPECT_EQ(path, L"java");
        }
    }
}

}  // namespace
}  // namespace Corvane
