#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ConfigTestSupport.h"
#include "Source/Config/ConfigHash.h"
#include "Source/Config/DefaultConfiguration.h"

namespace {

using namespace Core::Config;
using namespace Corvane::Config;
using corvane::test::ScratchFolder;

const std::string kGoldenPath = std::string(CORVANE_SOURCE_DIR) + "/tests/app/Config/golden/default_config.json";

// The golden copy holds the version of the program that wrote it; compare the rest byte for byte.
std::string WithVersion(std::string text, const std::string& version) {
    const std::string key = "\"Version\": \"";
    const size_t start = text.rfind(key);
    if (start == std::string::npos) {
        return text;
    }
    const size_t valueStart = start + key.size();
    return text.replace(valueStart, text.find('"', valueStart) - valueStart, version);
}

std::string RunCommand(const std::string& command) {
    std::string output;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[4096];
        size_t count;
        while ((count = std::fread(buffer, 1, sizeof(buffer), pipe)) > 0) {
            output.append(buffer, count);
        }
        ::pclose(pipe);
    }
    return output;
}

class DefaultConfiguration : public corvane::test::ConfigTest {
protected:
    ScratchFolder folder;
    std::shared_ptr<Configuration> configuration = CreateDefaultConfiguration(folder.path());
};

TEST_F(DefaultConfiguration, MatchesTheGoldenCopyByteForByte) {
    const std::string golden = ScratchFolder::read(kGoldenPath);
    ASSERT_FALSE(golden.empty());
    EXPECT_EQ(configuration->ToText(), WithVersion(golden, Platform::ProgramVersion()));
}

TEST_F(DefaultConfiguration, TheDeveloperToolPrintsIt) {
    const std::string printed = RunCommand(std::string(CORVANE_BINARY_DIR) + "/bin/corvane-config --defaults");
    EXPECT_EQ(printed, configuration->ToText());
}

TEST_F(DefaultConfiguration, TheDeveloperToolChecksAFile) {
    std::string text = configuration->ToText();
    text.replace(text.find("\"SyncDelay\": 0"), 14, "\"SyncDelay\": 99999");
    text.replace(text.find("\"Language\": -1"), 14, "\"Language\": \"de\"");
    ScratchFolder::write(folder / "config.json", text);
    const std::string tool = std::string(CORVANE_BINARY_DIR) + "/bin/corvane-config --check ";
    const std::string printed = RunCommand(tool + (folder / "config.json"));

    auto loaded = CreateDefaultConfiguration(folder.path());
    loaded->Load();
    EXPECT_EQ(printed, "/App/Language: wrong JSON type, default used\n"
                       "/Core/SyncDelay: value 99999 not accepted, holds 9000\n"
                       "hash: " + std::to_string(ConfigHash(loaded->ToText())) + "\n");

    ScratchFolder::write(folder / "broken.json", "{\"Core\": ");
    EXPECT_NE(std::system((tool + (folder / "broken.json") + " > /dev/null 2>&1").c_str()), 0);
}

TEST_F(DefaultConfiguration, TheIndependentReferenceHashesItAlike) {
    if (std::system("python3 --version > /dev/null 2>&1") != 0) {
        GTEST_SKIP() << "python3 not available";
    }
    const std::string script = std::string(CORVANE_SOURCE_DIR) + "/tests/app/Config/config_hash_reference.py";
    const std::string printed = RunCommand("python3 " + script + " " + kGoldenPath);
    EXPECT_EQ(printed, std::to_string(ConfigHash(ScratchFolder::read(kGoldenPath))) + "\n");
}

TEST_F(DefaultConfiguration, HasEveryLayoutWithItsNumberOfAreas) {
    struct Layout {
        const char* name;
        unsigned int type, screens;
        size_t areas;
    };
    const std::vector<Layout> expected = {
        {"Video Default", 0, 1, 14},        {"Video Default", 0, 3, 14}, {"Games Default", 1, 1, 14},
        {"Games Default", 1, 3, 14},        {"First Person Shooter", 1, 1, 12},
        {"First Person Shooter", 1, 3, 12}, {"MMORPG", 1, 1, 12},       {"MMORPG", 1, 3, 12},
    };
    const auto& layouts = configuration->GetCoreConfig().GetCaptureOptions();
    ASSERT_EQ(layouts.Size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(layouts[i].GetName(), expected[i].name);
        EXPECT_EQ(layouts[i].GetType(), expected[i].type);
        EXPECT_EQ(layouts[i].GetScreenCount(), expected[i].screens);
        ASSERT_EQ(layouts[i].GetAreas().Size(), expected[i].areas) << i;
        // Area 0 of every layout maps the right half of the image to the far right of the room.
        const QirArea& first = layouts[i].GetAreas()[0];
        EXPECT_EQ(first.GetScreenPos().GetX0(), 0.5f);
        EXPECT_EQ(first.GetQirArea().GetX0(), 0.33f);
        EXPECT_EQ(first.GetQirArea().GetY1(), -1.0f);
        EXPECT_TRUE(layouts[i].GetAreas().Validate());
    }
    // The one- and three-screen variants differ only along the top edge; the FPS and MMORPG layouts
    // only in the bottom of the centre area.
    EXPECT_EQ(layouts[0].GetAreas()[7].GetScreenPos().GetX0(), 0.7f);
    EXPECT_EQ(layouts[1].GetAreas()[7].GetScreenPos().GetX0(), 0.79f);
    EXPECT_EQ(layouts[4].GetAreas()[3].GetScreenPos().GetY1(), 0.65f);
    EXPECT_EQ(layouts[6].GetAreas()[3].GetScreenPos().GetY1(), 0.66f);
    EXPECT_EQ(layouts[2].GetAreas()[13].GetScreenPos().GetX1(), 0.34f);
}

TEST_F(DefaultConfiguration, CoreAndModeValues) {
    CoreConfig& core = configuration->GetCoreConfig();
    EXPECT_EQ(core.GetTrimeanMaxSamples()[core.GetTrimeanSamplesDefault()].Get(), 5000u);
    EXPECT_TRUE(core.GetSimulatorUseVornV2());
    EXPECT_EQ(core.GetDarknessThreshold(), 25u);
    EXPECT_EQ(core.GetDarkSmoothingAlphaABCeiling(), 0.03f);
    EXPECT_EQ(core.GetBlackBarDetector().GetRowSizeRatio(), 0.23f);
    EXPECT_EQ(core.GetEntertainmentGroups().Size(), 0u);

    const AppMode& mode = core.GetAppMode();
    EXPECT_EQ(mode.GetDefault(), "Video");
    EXPECT_EQ(mode.GetVideo().GetPresets()[mode.GetVideo().GetDefault()].GetName(), "Moderate");
    EXPECT_EQ(mode.GetGames().GetPresets()[mode.GetGames().GetDefault()].GetName(), "High");
    EXPECT_EQ(mode.GetVideo().GetAudioMinBrightness(), 1.0f);
    EXPECT_EQ(mode.GetGames().GetAudioMinBrightness(), 0.85f);
    EXPECT_EQ(mode.GetGames().GetCaptureOption(), "Games Default");
    EXPECT_EQ(mode.GetGames().GetPresets()[1].GetAlpha_AB(), 0.3f);

    const MusicConfig& music = mode.GetMusic();
    EXPECT_EQ(music.GetPresets()[music.GetDefault()].GetName(), "High");
    EXPECT_EQ(music.GetPresets()[music.GetDefault()].GetShuffleDelay(), 1900u);
    EXPECT_EQ(music.GetMajorEventThresholdAlphaDown(), 0.003333f);
    EXPECT_NE(music.GetMajorEventThresholdAlphaDown(), 1.0f / 300.0f);
    EXPECT_EQ(music.GetPalettes().Size(), 0u);
    EXPECT_EQ(music.GetDefaultPalette(), 0u);
}

TEST_F(DefaultConfiguration, AppRecords) {
    PrivateAppConfig& app = configuration->GetAppConfig();
    const std::vector<std::string> names = {"Turn on / off Light Sync", "Switch to movie mode", "Switch to music mode",
                                            "Switch to game mode",      "Increase brightness",  "Decrease brightness",
                                            "Manual capture area",      "Reset capture area",   "Turn on / off lights"};
    ASSERT_EQ(app.GetShortcuts().Size(), names.size());
    for (size_t i = 0; i < names.size(); ++i) {
        EXPECT_EQ(app.GetShortcuts()[i].GetName(), names[i]);
        EXPECT_EQ(corvane::test::CompactTextOf(app.GetShortcuts()[i].GetKeys()), "[0,0,0]");
    }
    EXPECT_EQ(app.GetAI().GetExplosions().Size(), 2u);
    EXPECT_EQ(app.GetAI().GetExplosions()[1].GetAlphaLogistic().Getx0(), 5.0f);
    EXPECT_EQ(app.GetFeedback().GetFeedbackShown().Size(), 3u);
    EXPECT_TRUE(dynamic_cast<AppConfig*>(&app) != nullptr);
    EXPECT_EQ(dynamic_cast<AppConfig&>(app).GetPublicSettings(), nullptr);
}

}  // namespace
