#include <algorithm>
#include <cfloat>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ConfigTestSupport.h"
#include "Source/Config/DefaultConfiguration.h"

namespace {

using namespace Core::Config;
using namespace Corvane::Config;
using corvane::test::CompactTextOf;
using corvane::test::ReadInto;
using corvane::test::TextOf;

class ConfigSections : public corvane::test::ConfigTest {};

std::vector<std::string> MemberNames(const Field& field) {
    const JsonDocument document = corvane::test::Json(TextOf(field));
    std::vector<std::string> names;
    for (const auto& member : document.GetObject()) {
        names.emplace_back(member.name.GetString());
    }
    return names;
}

TEST_F(ConfigSections, RectanglesNeedOrderedCornersBoxesDoNot) {
    struct Case {
        float x0, y0, x1, y1;
        bool valid;
    };
    for (const Case& c : std::vector<Case>{{0.2f, 0.1f, 0.2f, 0.9f, true},
                                           {0.6f, 0.1f, 0.4f, 0.9f, false},
                                           {0.1f, 0.9f, 0.2f, 0.1f, false},
                                           {NAN, 0.1f, 0.2f, 0.9f, false}}) {
        Rect rect(NoValidation<float>(), 0.0f, 0.0f, 1.0f, 1.0f);
        rect.SetX0(c.x0);
        rect.SetY0(c.y0);
        rect.SetX1(c.x1);
        rect.SetY1(c.y1);
        EXPECT_EQ(rect.Validate(), c.valid) << c.x0 << " " << c.x1;
        rect.ValidateOrReset();
        if (!c.valid) {
            EXPECT_EQ(CompactTextOf(rect), R"({"X0":0.0,"X1":1.0,"Y0":0.0,"Y1":1.0})");
        }
    }
    QirRect box(Between<float>(-1, 1), 1, 1, 1, -1, -1, -1);
    EXPECT_TRUE(box.Validate());
    box.SetZ0(1.5f);
    EXPECT_EQ(box.GetZ0(), 1.0f);
    EXPECT_EQ(CompactTextOf(QirArea()),
              R"({"QirArea":{"X0":0.0,"X1":0.0,"Y0":0.0,"Y1":0.0,"Z0":0.0,"Z1":0.0},)"
              R"("ScreenPos":{"X0":0.0,"X1":0.0,"Y0":0.0,"Y1":0.0}})");
}

TEST_F(ConfigSections, CaptureLayoutsKeepTheirIdentityAndFollowTheFileInTheirAreas) {
    CoreConfig core = CreateDefaultCoreConfig();
    CaptureOption layout = core.GetCaptureOptions()[0];
    ReadInto(layout, R"({"Name": "Mine", "Type": 5, "ScreenCount": 9,
                         "Areas": [{"QirArea": {"X0": -0.5, "X1": 1.0, "Y0": 1.0, "Y1": 0, "Z0": 1.0, "Z1": -1.0},
                                    "ScreenPos": {"X0": -0.5, "X1": 0.9, "Y0": 0.0, "Y1": 1.0}}]})");
    EXPECT_EQ(layout.GetName(), "Video Default");
    EXPECT_EQ(layout.GetType(), 0u);
    EXPECT_EQ(layout.GetScreenCount(), 1u);
    ASSERT_EQ(layout.GetAreas().Size(), 14u);
    EXPECT_EQ(layout.GetAreas()[0].GetScreenPos().GetX0(), 0.0f);   // -0.5 clamped into the screen
    EXPECT_EQ(layout.GetAreas()[0].GetQirArea().GetX0(), -0.5f);    // inside the room's range
    EXPECT_EQ(layout.GetAreas()[0].GetQirArea().GetY1(), -1.0f);    // integer literal: default
    EXPECT_EQ(layout.GetAreas()[1].GetScreenPos().GetX0(), 0.25f);  // beyond the array: kept

    ReadInto(layout, R"({"Name": "Video Default"})");
    EXPECT_EQ(layout.GetAreas()[0].GetScreenPos().GetX0(), 0.5f);  // no "Areas": the default areas
}

TEST_F(ConfigSections, LetterboxRowRatioOfVersionsOneOneToOneFiveIsDropped) {
    struct Case {
        const char* version;
        float rowSizeRatio;
    };
    for (const Case& c : std::vector<Case>{{"1.5.2.0", 0.23f}, {"1.1", 0.23f}, {"1.0.9.0", 0.5f}, {"1.6.0.0", 0.5f},
                                           {"2.1.0.0", 0.5f}, {"", 0.5f}, {"beta", 0.5f}}) {
        BlackBarDetector detector(200u, 9u, 0.4f, 0.6f, 0.4f, 0.6f, 0.23f);
        ReadInto(detector, R"({"HistorySize": 5, "ColorThreshold": 9, "LeftOffsetRatio": 0.1,
                               "RightOffsetRatio": 0.6, "TopOffsetRatio": 0.4, "BottomOffsetRatio": 0.6,
                               "RowSizeRatio": 0.5})",
                 c.version, "2.0.0.0");
        EXPECT_EQ(detector.GetRowSizeRatio(), c.rowSizeRatio) << c.version;
        EXPECT_EQ(detector.GetHistorySize(), 5u);
        EXPECT_EQ(detector.GetLeftOffsetRatio(), 0.1f);
    }
}

TEST_F(ConfigSections, VideoModeClampsItsIndexAndResetsPresetsOnAnyVersionChange) {
    CoreConfig core = CreateDefaultCoreConfig();
    VideoConfig video = core.GetAppMode().GetVideo();
    video.SetDefault(7u);
    EXPECT_EQ(video.GetDefault(), 3u);
    video.SetGamutCorrection(5u);
    EXPECT_EQ(video.GetGamutCorrection(), 2u);
    video.SetGamutCorrection(0u);
    EXPECT_EQ(video.GetGamutCorrection(), 0u);

    const std::string presets = R"({"Presets": [{"Name": "Renamed", "Alpha_AB": 0.9, "Alpha_L": 0.8,
                                                 "ColorsCompareTreshold": 7}]})";
    ReadInto(video, presets, "1.6.0.0", "1.6.0.0");
    EXPECT_EQ(video.GetPresets()[0].GetName(), "Subtle");
    EXPECT_EQ(video.GetPresets()[0].GetColorsCompareTreshold(), 7u);
    EXPECT_EQ(video.GetPresets()[0].GetAlpha_AB(), 0.9f);
    ReadInto(video, presets, "1.5.0.0", "1.6.0.0");
    EXPECT_EQ(video.GetPresets()[0].GetColorsCompareTreshold(), 5u);
    EXPECT_EQ(video.GetPresets()[0].GetAlpha_AB(), 0.15f);

    EXPECT_EQ(MemberNames(video),
              (std::vector<std::string>{"AudioFluxThreshold", "AudioLocalization", "AudioMaxBrightness",
                                        "AudioMinBrightness", "AudioNoAudioDurationReset",
                                        "AudioSilenceDecayUltimateEnergy", "AudioSilenceDuration",
                                        "AudioUltimateAlpha", "AudioUltimateDecayTargetThreshold",
                                        "BackgroundLighting", "CaptureOption", "Default", "GamutCorrection",
                                        "Presets", "UseRandomSampling", "VocalRemoval", "WithAudio"}));
}

TEST_F(ConfigSections, AModeWhosePresetsAreGoneIsInvalidUntilItsIndexIsReset) {
    List<VideoPreset> empty;
    VideoConfig withoutPresets(false, false, true, true, true, 1, 5, 1000, 3000, 0.5f, 0.75f, 0.97f, 0.45f, empty, 2u,
                               2u, "Video Default");
    withoutPresets.SetDefault(12u);  // an empty list leaves the index unlimited
    EXPECT_EQ(withoutPresets.GetDefault(), 12u);
    EXPECT_FALSE(withoutPresets.Validate());
    withoutPresets.ValidateOrReset();
    EXPECT_EQ(withoutPresets.GetDefault(), 2u);
}

TEST_F(ConfigSections, MusicValidatorsClampAsTheirRangesSay) {
    MusicConfig music = CreateDefaultCoreConfig().GetAppMode().GetMusic();
    music.SetMinorEventThresholdScaleMin(0.0f);
    EXPECT_EQ(music.GetMinorEventThresholdScaleMin(), FLT_MIN);
    music.SetLHPFQScaler(0.5f);
    EXPECT_EQ(music.GetLHPFQScaler(), 1.0f);
    music.SetAnchorPitch(200u);
    EXPECT_EQ(music.GetAnchorPitch(), 143u);
    music.SetAnchorPitch(3000000000u);
    EXPECT_EQ(music.GetAnchorPitch(), 1u);
    music.SetMaxChannelCount(11u);
    EXPECT_EQ(music.GetMaxChannelCount(), 10u);
    music.SetMaxChannelCount(4294967295u);
    EXPECT_EQ(music.GetMaxChannelCount(), 0u);
    // Built with anchor pitch 130 and MinFF 40: the bounds stay those of the construction.
    music.SetMinFF(200u);
    EXPECT_EQ(music.GetMinFF(), 129u);
    music.SetMaxFF(10u);
    EXPECT_EQ(music.GetMaxFF(), 41u);
    music.SetMaxFF(500u);
    EXPECT_EQ(music.GetMaxFF(), 130u);
    music.SetLPFPeakValueHistorySize(0u);
    EXPECT_EQ(music.GetLPFPeakValueHistorySize(), 1u);
    music.SetLPFPeakValueHistorySize(5000u);
    EXPECT_EQ(music.GetLPFPeakValueHistorySize(), 1000u);
    music.SetDefault(7u);
    EXPECT_EQ(music.GetDefault(), 3u);
    music.SetDefaultPalette(9u);  // built with no palettes: no upper limit on the setter
    EXPECT_EQ(music.GetDefaultPalette(), 9u);
    EXPECT_EQ(music.GetBoundedDefaultPalette(), 0u);  // but no reader ever sees an index past the palettes
    MusicPreset preset = music.GetPresets()[0];
    preset.SetAlpha_LAB(1.5f);
    preset.SetExpansionMin(-3.0f);
    preset.SetBassModLevel(-1.0f);
    EXPECT_EQ(preset.GetAlpha_LAB(), 1.0f);
    EXPECT_EQ(preset.GetExpansionMin(), -3.0f);
    EXPECT_EQ(preset.GetBassModLevel(), 0.0f);
}

const char* kMusicFile = R"({
    "Default": 0, "MaxChannelCount": 4, "DefaultPalette": 6, "BPFGain": 3.0, "AnchorPitch": 100,
    "Presets": [{"Name": "Mine", "ShuffleDelay": 1, "Alpha_LAB": 0.5, "ExpansionMin": 0.5, "BassModLevel": 0.5,
                 "ChannelAlphaUp": 0.5, "ChannelAlphaDown": 0.5, "ChannelShuffleAlpha": 0.5, "OutputGain": 0.5}],
    "Palettes": [{"Palette": [255, 0, 0], "UV": [0.5, 0.5]}, {"Palette": [0, 255, 0], "UV": [0.1, 0.2]}]})";

TEST_F(ConfigSections, MusicKeepsTheUsersChoicesButNotTheTuningAcrossVersions) {
    MusicConfig sameVersion = CreateDefaultCoreConfig().GetAppMode().GetMusic();
    ReadInto(sameVersion, kMusicFile, "2.0", "2.0");
    EXPECT_EQ(sameVersion.GetBPFGain(), 3.0f);
    EXPECT_EQ(sameVersion.GetAnchorPitch(), 100u);
    EXPECT_EQ(sameVersion.GetPresets()[0].GetName(), "Mine");
    EXPECT_EQ(sameVersion.GetPalettes().Size(), 2u);
    EXPECT_EQ(sameVersion.GetDefaultPalette(), 6u);

    MusicConfig otherVersion = CreateDefaultCoreConfig().GetAppMode().GetMusic();
    ReadInto(otherVersion, kMusicFile, "1.9", "2.0");
    EXPECT_EQ(otherVersion.GetBPFGain(), 1.0f);
    EXPECT_EQ(otherVersion.GetAnchorPitch(), 130u);
    EXPECT_EQ(otherVersion.GetPresets()[0].GetName(), "Subtle");
    EXPECT_EQ(otherVersion.GetDefault(), 0u);
    EXPECT_EQ(otherVersion.GetMaxChannelCount(), 4u);
    EXPECT_EQ(otherVersion.GetDefaultPalette(), 6u);
    ASSERT_EQ(otherVersion.GetPalettes().Size(), 2u);
    EXPECT_EQ(otherVersion.GetPalettes()[1].GetColours()[1].Get(), 255u);
}

TEST_F(ConfigSections, MusicPalettesAreCheckedOnReading) {
    MusicConfig firstWithoutPositions = CreateDefaultCoreConfig().GetAppMode().GetMusic();
    ReadInto(firstWithoutPositions,
             R"({"Palettes": [{"Palette": [1, 2, 3], "UV": []}, {"Palette": [1, 2, 3], "UV": [0.5, 0.5]}]})");
    EXPECT_EQ(firstWithoutPositions.GetPalettes().Size(), 0u);

    MusicConfig laterWithoutPositions = CreateDefaultCoreConfig().GetAppMode().GetMusic();
    ReadInto(laterWithoutPositions,
             R"({"Palettes": [{"Palette": [1, 2, 3], "UV": [0.5, 0.5]}, {"Palette": [1, 2, 3], "UV": []}]})");
    EXPECT_EQ(laterWithoutPositions.GetPalettes().Size(), 2u);

    // An index past the built-in palettes and the user's ones (a palette deleted by hand) is reset.
    MusicConfig pastTheEnd = CreateDefaultCoreConfig().GetAppMode().GetMusic();
    ReadInto(pastTheEnd, R"({"DefaultPalette": 6, "Palettes": [{"Palette": [1, 2, 3], "UV": [0.5, 0.5]}]})");
    EXPECT_EQ(pastTheEnd.GetDefaultPalette(), 0u);
    ReadInto(pastTheEnd, R"({"DefaultPalette": 5, "Palettes": [{"Palette": [1, 2, 3], "UV": [0.5, 0.5]}]})");
    EXPECT_EQ(pastTheEnd.GetDefaultPalette(), 5u);

    pastTheEnd.SetDefault(3u);
    EXPECT_TRUE(pastTheEnd.Validate());
    pastTheEnd.SetDefaultPalette(40u);
    EXPECT_FALSE(pastTheEnd.Validate());
    pastTheEnd.ValidateOrReset();
    EXPECT_EQ(pastTheEnd.GetDefaultPalette(), 0u);
    EXPECT_EQ(pastTheEnd.GetDefault(), 3u);
}

TEST_F(ConfigSections, ModeNamesAreTakenOnlyWhenKnown) {
    AppMode mode = CreateDefaultCoreConfig().GetAppMode();
    for (const char* accepted : {"Games", "Music", "Scenes", "Video"}) {
        mode.SetDefault(accepted);
        EXPECT_EQ(mode.GetDefault(), accepted);
    }
    for (const char* refused : {"games", "Audio", "Unknown", "Video ", ""}) {
        mode.SetDefault(refused);
        EXPECT_EQ(mode.GetDefault(), "Video") << refused;
    }
    mode.SetDefault("Music");
    ReadInto(mode, R"({"Default": "Audio"})");
    EXPECT_EQ(mode.GetDefault(), "Music");
    ReadInto(mode, R"({"Default": 3})");
    EXPECT_EQ(mode.GetDefault(), "Video");
    EXPECT_EQ(MemberNames(mode), (std::vector<std::string>{"Default", "Games", "Music", "Video"}));
}

TEST_F(ConfigSections, CoreSettingsClampWithSignedComparisons) {
    CoreConfig core = CreateDefaultCoreConfig();
    ConfigurationChanged = false;
    core.SetUseOpenCL(true);
    EXPECT_FALSE(core.GetUseOpenCL());
    EXPECT_FALSE(ConfigurationChanged);
    struct Case {
        unsigned int proposed;
        unsigned int stored;
    };
    for (const Case& c : std::vector<Case>{{300u, 255u}, {4294967295u, 0u}, {128u, 128u}}) {
        core.SetBlackThreshold(c.proposed);
        EXPECT_EQ(core.GetBlackThreshold(), c.stored);
    }
    core.SetSyncDelay(9001u);
    EXPECT_EQ(core.GetSyncDelay(), 9000u);
    core.SetDarkSmoothingAlphaLFloor(1.5f);
    EXPECT_EQ(core.GetDarkSmoothingAlphaLFloor(), 1.0f);
    core.SetTrimeanSamplesDefault(7u);
    EXPECT_EQ(core.GetTrimeanSamplesDefault(), 2u);
    core.SetTrimeanDebugOutputValues(true);
    core.ResetTrimeanDebugOutputValues();
    EXPECT_FALSE(core.GetTrimeanDebugOutputValues());
}

TEST_F(ConfigSections, CoreReadsItsMembersAndResetsLayoutsAfterAVersionChange) {
    const std::string file = R"({"UseOpenCL": true, "InterpolationFPS": 60, "SyncDelay": 12,
        "CaptureOption": [{"Areas": [{"ScreenPos": {"X0": 0.4, "X1": 1.0, "Y0": 0.0, "Y1": 1.0},
                                      "QirArea": {"X0": 0.33, "X1": 1.0, "Y0": 0.1, "Y1": -1.0,
                                                  "Z0": 1.0, "Z1": -1.0}}]}]})";
    for (const auto& [fileVersion, layoutKept] : std::vector<std::pair<std::string, bool>>{
             {"3.0.0.1", true}, {"3.0.0.2", false}, {"", true}}) {
        CoreConfig core = CreateDefaultCoreConfig();
        ReadInto(core, file, fileVersion, fileVersion.empty() ? "" : "3.0.0.1");
        EXPECT_FALSE(core.GetUseOpenCL());
        EXPECT_EQ(core.GetInterpolationFPS(), 60.0f);
        EXPECT_EQ(core.GetSyncDelay(), 12u);
        EXPECT_EQ(core.GetBlackThreshold(), 1u);  // missing: default
        EXPECT_EQ(core.GetCaptureOptions()[0].GetAreas()[0].GetScreenPos().GetX0(), layoutKept ? 0.4f : 0.5f)
            << fileVersion;
    }
    CoreConfig core = CreateDefaultCoreConfig();
    ReadInto(core, R"({"InterpolationFPS": 30.0})");
    EXPECT_EQ(core.GetInterpolationFPS(), 30.0f);
    const std::vector<std::string> names = MemberNames(core);
    ASSERT_EQ(names.size(), 29u);
    EXPECT_NE(std::find(names.begin(), names.end(), "ScreenCastRestoreToken"), names.end());
    EXPECT_EQ(core.GetScreenCastRestoreToken(), "");
    EXPECT_EQ(names.front(), "AppMode");
    EXPECT_EQ(names[1], "AutomaticAudioDevice");
    EXPECT_EQ(names.back(), "WasUsingSimulator");
}

TEST_F(ConfigSections, EntertainmentGroupsClampBrightnessAndTakeAnyNumberOfEntries) {
    EntertainmentGroup group("a", "z", "b", 0.75f);
    group.SetBrightness(5.5f);
    EXPECT_EQ(group.GetBrightness(), 4.0f);
    group.SetBrightness(-1.0f);
    EXPECT_EQ(group.GetBrightness(), 0.0f);
    group.ResetBrightness();
    EXPECT_EQ(group.GetBrightness(), 0.75f);
    EXPECT_EQ(CompactTextOf(EntertainmentGroup()), R"({"BridgeId":"","Brightness":0.0,"Id":"","LinkedZoneId":""})");

    CoreConfig core = CreateDefaultCoreConfig();
    ReadInto(core, R"({"EntertainmentGroup": [{"Id": "1", "Brightness": 7.5}, {"Id": "2", "Brightness": 7},
                                              {"Id": "3", "BridgeId": "b"}]})");
    const auto& groups = core.GetEntertainmentGroups();
    ASSERT_EQ(groups.Size(), 3u);
    EXPECT_EQ(groups[0].GetBrightness(), 4.0f);
    EXPECT_EQ(groups[1].GetBrightness(), 0.0f);
    EXPECT_EQ(groups[2].GetBridgeId(), "b");
    EXPECT_EQ(groups[2].GetLinkedZoneId(), "");
}

TEST_F(ConfigSections, FeedbackCountersStartAgainAfterAVersionChange) {
    const std::string file = R"({"LastFeedbackSentTime": "12/01/26", "DontAskAgain": true,
                                 "FeedbackSyncSession": [5, 2, 1], "FeedbackShown": [true, false, true]})";
    for (const auto& [fileVersion, kept] :
         std::vector<std::pair<std::string, bool>>{{"2.0", true}, {"1.9", false}, {"2.0.1", false}}) {
        AppConfig app = CreateDefaultAppConfig();
        Feedback& feedback = app.GetFeedback();
        ReadInto(feedback, file, fileVersion, "2.0");
        EXPECT_EQ(feedback.GetLastFeedbackSentTime(), "12/01/26");
        EXPECT_TRUE(feedback.GetDontAskAgain());
        EXPECT_EQ(CompactTextOf(feedback.GetFeedbackSyncSession()), kept ? "[5,2,1]" : "[0,0,0]") << fileVersion;
        EXPECT_EQ(CompactTextOf(feedback.GetFeedbackShown()), kept ? "[true,false,true]" : "[false,false,false]");
    }
}

TEST_F(ConfigSections, ShortcutsKeepTheirNamesAndThreeKeys) {
    AppConfig app = CreateDefaultAppConfig();
    auto& shortcuts = app.GetShortcuts();
    ReadInto(shortcuts, R"([{"Name": "Other", "Keys": [4, 5]}, {"Keys": [1, 2, 3, 4]}])");
    ASSERT_EQ(shortcuts.Size(), 9u);
    EXPECT_EQ(shortcuts[0].GetName(), "Turn on / off Light Sync");
    EXPECT_EQ(CompactTextOf(shortcuts[0].GetKeys()), "[4,5,0]");
    EXPECT_EQ(CompactTextOf(shortcuts[1].GetKeys()), "[1,2,3]");
    EXPECT_EQ(shortcuts[8].GetName(), "Turn on / off lights");
}

TEST_F(ConfigSections, GameEventSettingsClampIntoTheirRanges) {
    AppConfig app = CreateDefaultAppConfig();
    AI& ai = app.GetAI();
    struct Case {
        const char* json;
        unsigned int detectFPS, intensity, adapter;
    };
    for (const Case& c : std::vector<Case>{{R"({"DetectFPS": 0, "EffectIntensity": 7, "PreferedAdapter": 3000000000})", 0, 1, 0},
                                           {R"({"DetectFPS": 61, "EffectIntensity": 1, "PreferedAdapter": 4})", 60, 1, 4},
                                           {R"({"DetectFPS": 4294967295})", 0, 0, 0}}) {
        ReadInto(ai, c.json);
        EXPECT_EQ(ai.GetDetectFPS(), c.detectFPS) << c.json;
        EXPECT_EQ(ai.GetEffectIntensity(), c.intensity) << c.json;
        EXPECT_EQ(ai.GetPreferedAdapter(), c.adapter) << c.json;
    }
    ReadInto(ai.GetExplosions(), R"([{"AlphaDecay": 1.5, "Alpha_AB": 1}, {"AlphaDecay": 0.2}, {"AlphaDecay": 0.3}])");
    ASSERT_EQ(ai.GetExplosions().Size(), 2u);
    EXPECT_EQ(ai.GetExplosions()[0].GetAlphaDecay(), 1.0f);
    EXPECT_EQ(ai.GetExplosions()[0].GetAlpha_AB(), 0.5f);  // integer literal: default
    EXPECT_EQ(ai.GetExplosions()[1].GetAlphaDecay(), 0.2f);

    ai.SetEffectIntensity(1u);
    EXPECT_EQ(&ai.GetCurrentExplosion(), &ai.GetExplosions()[1]);
    ReadInto(ai.GetExplosions(), R"([{"AlphaDecay": 0.7}])");
    EXPECT_EQ(ai.GetExplosions()[0].GetAlphaDecay(), 0.7f);
    EXPECT_EQ(ai.GetExplosions()[1].GetAlphaDecay(), 0.2f);
    EXPECT_EQ(MemberNames(ai.GetExplosions()[0]).front(), "AccuracyAlphaImpact");
    EXPECT_EQ(MemberNames(ai),
              (std::vector<std::string>{"DetectFPS", "DetectGameEventsEnabled", "EffectIntensity", "EffectUseAverage",
                                        "Explosions", "Mapping", "Model", "PreferedAdapter"}));
}

}  // namespace
