#include "Source/UI/App/Application.h"
#include "Source/UI/App/ProgramEntry.h"
#include "Source/UI/SharedTexts.h"
#include "Source/UI/UIType.h"

#include <gtest/gtest.h>

namespace Corvane {
namespace {

TEST(ProgramSwitches, OnlyExactSwitchesAfterTheProgramPathCount) {
    struct Case {
        std::vector<std::string> arguments;
        bool silent, software, test;
    };
    const std::vector<Case> cases{
        {{"Corvane"}, false, false, false},
        {{"-silent"}, false, false, false},  // the program path itself is never a switch
        {{"Corvane", "-silent", "-swr", "-test"}, true, true, true},
        {{"Corvane", "-Silent", "--silent", "-test "}, false, false, false},
        {{"Corvane", "x", "-swr", "-swr"}, false, true, false},
    };
    for (const auto& c : cases) {
        const auto switches = ParseProgramSwitches(c.arguments);
        EXPECT_EQ(switches.silent, c.silent);
        EXPECT_EQ(switches.softwareRendering, c.software);
        EXPECT_EQ(switches.testMode, c.test);
    }
}

TEST(ProgramSwitches, RenderingEnvironmentFollowsTheSwitchesAndTheProcessorCount) {
    using Variables = std::vector<std::pair<std::string, std::string>>;
    EXPECT_EQ(RenderingEnvironment({}, 4),
              (Variables{{"QSG_RENDER_LOOP", "basic"}, {"QML_DISABLE_DISK_CACHE", "1"}}));
    EXPECT_EQ(RenderingEnvironment({}, 5), (Variables{{"QML_DISABLE_DISK_CACHE", "1"}}));
    ProgramSwitches software;
    software.softwareRendering = true;
    // On Linux the OpenGL scene graph has no software adapter to prefer: the switch also selects
    // Qt Quick's software scene graph, before the render loop and the disk cache.
    EXPECT_EQ(RenderingEnvironment(software, 8),
              (Variables{{"QSG_RHI_PREFER_SOFTWARE_RENDERER", "1"},
                         {"QT_QUICK_BACKEND", "software"},
                         {"QML_DISABLE_DISK_CACHE", "1"}}));
    EXPECT_EQ(RenderingEnvironment(software, 2),
              (Variables{{"QSG_RHI_PREFER_SOFTWARE_RENDERER", "1"},
                         {"QT_QUICK_BACKEND", "software"},
                         {"QSG_RENDER_LOOP", "basic"},
                         {"QML_DISABLE_DISK_CACHE", "1"}}));
}

TEST(EventGuard, TheCrashTextNamesTheReceiverAndTheException) {
    EXPECT_EQ(EventExceptionText("TarvoApp", "bad thing"),
              "Unexpected exception in QT event handler for receiver TarvoApp : bad thing");
    EXPECT_EQ(EventExceptionText("TarvoApp", nullptr), "Unknown exception in QT event handler for receiver TarvoApp");
    EXPECT_EQ(EventExceptionText("", "x"), "Unexpected exception in QT event handler for receiver  : x");
}

TEST(SharedTexts, Tables) {
    EXPECT_EQ(GetAppModeName(2), "Music");
    EXPECT_EQ(GetAppModeName(-1), "Unknown");
    EXPECT_EQ(GetAppModeName(4), "Unknown");
    EXPECT_EQ(ParseAppModeName("Video"), UIType::Video);
    EXPECT_EQ(ParseAppModeName("video"), UIType::Scenes);
    EXPECT_EQ(ParseAppModeName(""), UIType::Scenes);
    EXPECT_EQ(GetLanguageCode(0), "en");
    EXPECT_EQ(GetLanguageCode(-1), "");
    EXPECT_EQ(GetLanguageCode(12), "zh_CN");
    EXPECT_EQ(GetLanguageCode(19), "");
    EXPECT_EQ(GetLanguageName(-1), "Automatic");
    EXPECT_EQ(GetLanguageName(15), "");
    EXPECT_EQ(GetSyncReasonName(SyncReason::SessionStopped), "Session stopped");
    EXPECT_EQ(GetSyncReasonName(static_cast<SyncReason>(21)), "Unknown");
    EXPECT_EQ(CaptureErrorToSyncReason(14), SyncReason::ErrorAccessDenied);
    EXPECT_EQ(CaptureErrorToSyncReason(16), SyncReason::ErrorSCKTimeout);
    EXPECT_EQ(CaptureErrorToSyncReason(0), SyncReason::Error);
    EXPECT_EQ(CaptureErrorToSyncReason(-3), SyncReason::Error);
    EXPECT_EQ(GetAppTypeFromText("music-video"), 4);
    EXPECT_EQ(GetAppTypeFromText("Game"), 0);
    EXPECT_EQ(GetMusicPaletteName(4), "Neutral");
    EXPECT_EQ(GetMusicPaletteName(5), "User defined");
    // The scene keys follow the built-in catalogue; every index beyond it is "unknown".
    const std::pair<unsigned, const char*> sceneKeys[] = {
        {0, "daylight"}, {1, "eveningGlow"}, {9, "lavenderField"}, {10, "unknown"}, {4294967295u, "unknown"}};
    for (const auto& [index, key] : sceneKeys) {
        EXPECT_EQ(GetBuiltInSceneKey(index), key) << index;
    }
    EXPECT_TRUE(UIType::IsCaptureMode(UIType::Games));
    EXPECT_TRUE(UIType::IsCaptureMode(UIType::Video));
    EXPECT_FALSE(UIType::IsCaptureMode(UIType::Audio));
    EXPECT_FALSE(UIType::IsCaptureMode(UIType::Scenes));
}

}  // namespace
}  // namespace Corvane
