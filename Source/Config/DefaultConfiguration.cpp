#include "Source/Config/DefaultConfiguration.h"

#include <array>
#include <climits>
#include <vector>

#include "Source/Config/ConfigPlatform.h"

namespace Corvane::Config {

using namespace Core::Config;

namespace {

const std::array<std::string, 2> kDefaultPresetNames = {"Video Default", "Games Default"};

// ---- Video and games modes ----

struct VideoPresetValues {
    const char* name;
    unsigned int colorsCompareTreshold;
    float alphaAB;
    float alphaL;
};

List<VideoPreset> MakeVideoPresets(const std::array<VideoPresetValues, 4>& values) {
    std::vector<VideoPreset> presets;
    for (const VideoPresetValues& preset : values) {
        presets.emplace_back(preset.name, preset.colorsCompareTreshold, preset.alphaAB, preset.alphaL);
    }
    return List<VideoPreset>(presets, FixedSize<VideoPreset>());
}

VideoConfig MakeVideoConfig(float audioMinBrightness, const List<VideoPreset>& presets, unsigned int defaultPreset,
                            const std::string& captureOption) {
    return VideoConfig(/*useRandomSampling*/ false, /*withAudio*/ false, /*backgroundLighting*/ true,
                       /*vocalRemoval*/ true, /*audioLocalization*/ true, audioMinBrightness,
                       /*audioMaxBrightness*/ 5.0f, /*audioNoAudioDurationReset*/ 1000u,
                       /*audioSilenceDuration*/ 3000u, /*audioSilenceDecayUltimateEnergy*/ 0.5f,
                       /*audioUltimateDecayTargetThreshold*/ 0.75f, /*audioUltimateAlpha*/ 0.97f,
                       /*audioFluxThreshold*/ 0.45f, presets, defaultPreset, /*gamutCorrection*/ 2u, captureOption);
}

// ---- Music mode ----

MusicConfig MakeMusicConfig() {
    const std::vector<MusicPreset> presets = {
        MusicPreset("Subtle", 6700u, 0.01f, 0.75f, 0.0f, 0.005f, 0.005f, 0.01f, 1.5f),
        MusicPreset("Moderate", 3500u, 0.015f, 0.2f, 0.6f, 0.15f, 0.02f, 0.02f, 1.2f),
        MusicPreset("High", 1900u, 0.02f, 0.1f, 1.0f, 0.8f, 0.065f, 0.075f, 1.0f),
        MusicPreset("Intense", 1400u, 0.04f, 0.0f, 1.5f, 1.0f, 0.125f, 0.2f, 1.0f),
    };
    const List<MusicPreset> presetList(presets, FixedSize<MusicPreset>());
    const List<Palette> palettes;
    return MusicConfig(presetList, /*defaultPreset*/ 2u, /*minorEventThresholdScaleMin*/ 1.5f,
                       /*minorEventThresholdScaleMax*/ 1.05f, /*majorEventThresholdScaleMin*/ 1.5f,
                       /*majorEventThresholdScaleMax*/ 1.2f, /*minorEventThresholdAlphaUp*/ 1.0f,
                       /*minorEventThresholdAlphaDown*/ 0.02f, /*majorEventThresholdAlphaDown*/ 0.003333f,
                       /*majorEventThresholdAlphaUpReductionTime*/ 120000u,
                       /*majorEventThresholdAlphaUpScaleMin*/ 0.2f, /*majorEventThresholdAlphaUpScaleMax*/ 0.025f,
                       /*expansionMax*/ 1.25f, /*volumeNormalizationAlphaDown*/ 0.001f,
                       /*bassScaleMinBassModMin*/ 0.25f, /*bassScaleMaxBassModMin*/ 1.25f,
                       /*bassScaleMinBassModMax*/ 0.1f, /*bassScaleMaxBassModMax*/ 5.0f, /*useLAB*/ false,
                       /*anchorPitch*/ 130u, /*minFF*/ 40u, /*maxFF*/ 90u, /*ffCompressionThreshold*/ 0.4f,
                       /*ffCompressionAlphaUp*/ 0.001f, /*ffCompressionAlphaDown*/ 0.99f, /*bpfGain*/ 1.0f,
                       /*lhpfQScaler*/ 1.0f, /*bpfQScaler*/ 1.0f, /*lpfPeakValueHistorySize*/ 1u,
                       /*maxChannelCount*/ 0u, palettes, /*defaultPalette*/ 0u);
}

// ---- Capture layouts ----

struct Box {
    float x0, y0, z0, x1, y1, z1;
};
struct ScreenRect {
    float x0, y0, x1, y1;
};

QirArea MakeArea(const ScreenRect& screen, const Box& box) {
    return QirArea(Rect(Between<float>(0.0f, 1.0f), screen.x0, screen.y0, screen.x1, screen.y1),
                   QirRect(Between<float>(-1.0f, 1.0f), box.x0, box.y0, box.z0, box.x1, box.y1, box.z1));
}

// One row per area: the light-space box, then the screen rectangle of each of the four layouts.
struct AreaRow {
    Box box;
    std::array<ScreenRect, 4> screens;
};

// Fourteen areas: "Video Default" 1 and 3 screens, "Games Default" 1 and 3 screens.
const std::array<AreaRow, 14> kTableA = {{
    {{0.33f, 0.1f, 1, 1, -1, -1}, {{{0.5f, 0, 1, 1}, {0.5f, 0, 1, 1}, {0.5f, 0.1f, 1, 0.9f}, {0.5f, 0.1f, 1, 0.9f}}}},
    {{-0.33f, 0.1f, 1, 0.33f, -1, -1},
     {{{0.25f, 0, 0.75f, 1}, {0.25f, 0, 0.75f, 1}, {0.3f, 0, 0.7f, 1}, {0.3f, 0, 0.7f, 1}}}},
    {{-1, 0.1f, 1, -0.33f, -1, -1}, {{{0, 0, 0.5f, 1}, {0, 0, 0.5f, 1}, {0, 0.1f, 0.5f, 0.9f}, {0, 0.1f, 0.5f, 0.9f}}}},
    {{-0.33f, 1, 0.33f, 0.33f, 0.1f, -0.33f},
     {{{0.3f, 0.3f, 0.7f, 0.7f}, {0.3f, 0.3f, 0.7f, 0.7f}, {0.33f, 0.3f, 0.67f, 0.67f}, {0.33f, 0.3f, 0.67f, 0.67f}}}},
    {{-0.33f, 1, -0.33f, 0.33f, 0.1f, -1},
     {{{0.2f, 0.8f, 0.8f, 1}, {0.2f, 0.8f, 0.8f, 1}, {0.23f, 0.74f, 0.77f, 1}, {0.23f, 0.74f, 0.77f, 1}}}},
    {{0.33f, 1, -0.33f, 1, 0.1f, -1},
     {{{0.7f, 0.67f, 1, 1}, {0.7f, 0.67f, 1, 1}, {0.66f, 0.62f, 1, 1}, {0.66f, 0.62f, 1, 1}}}},
    {{0.33f, 1, 0.33f, 1, 0.1f, -0.33f},
     {{{0.8f, 0.24f, 1, 0.76f}, {0.8f, 0.24f, 1, 0.76f}, {0.74f, 0.27f, 1, 0.73f}, {0.74f, 0.27f, 1, 0.73f}}}},
    {{0.39f, 1, 1, 1, 0.1f, 0.33f},
     {{{0.7f, 0, 1, 0.375f}, {0.79f, 0, 1, 0.375f}, {0.7f, 0, 1, 0.375f}, {0.79f, 0, 1, 0.375f}}}},
    {{0.13f, 1, 1, 0.39f, 0.1f, 0.33f},
     {{{0.6f, 0, 0.9f, 0.2f}, {0.56f, 0, 0.875f, 0.2f}, {0.6f, 0, 0.9f, 0.2f}, {0.56f, 0, 0.875f, 0.2f}}}},
    {{-0.13f, 1, 1, 0.13f, 0.1f, 0.33f},
     {{{0.35f, 0, 0.65f, 0.2f}, {0.36f, 0, 0.64f, 0.2f}, {0.35f, 0, 0.65f, 0.2f}, {0.36f, 0, 0.64f, 0.2f}}}},
    {{-0.39f, 1, 1, -0.13f, 0.1f, 0.33f},
     {{{0.1f, 0, 0.4f, 0.2f}, {0.125f, 0, 0.44f, 0.2f}, {0.1f, 0, 0.4f, 0.2f}, {0.125f, 0, 0.44f, 0.2f}}}},
    {{-1, 1, 1, -0.39f, 0.1f, 0.33f},
     {{{0, 0, 0.3f, 0.375f}, {0, 0, 0.2f, 0.375f}, {0, 0, 0.3f, 0.375f}, {0, 0, 0.2f, 0.375f}}}},
    {{-1, 1, 0.33f, -0.33f, 0.1f, -0.33f},
     {{{0, 0.24f, 0.2f, 0.76f}, {0, 0.24f, 0.2f, 0.76f}, {0, 0.27f, 0.26f, 0.73f}, {0, 0.27f, 0.26f, 0.73f}}}},
    {{-1, 1, -0.33f, -0.33f, 0.1f, -1},
     {{{0, 0.67f, 0.29f, 1}, {0, 0.67f, 0.29f, 1}, {0, 0.62f, 0.34f, 1}, {0, 0.62f, 0.34f, 1}}}},
}};

// Twelve areas: "First Person Shooter" 1 and 3 screens, "MMORPG" 1 and 3 screens.
const std::array<AreaRow, 12> kTableB = {{
    {{0.33f, 0.1f, 1, 1, -1, -1}, {{{0.5f, 0, 1, 1}, {0.5f, 0, 1, 1}, {0.5f, 0, 1, 1}, {0.5f, 0, 1, 1}}}},
    {{-0.33f, 0.1f, 1, 0.33f, -1, -1},
     {{{0.25f, 0, 0.75f, 1}, {0.25f, 0, 0.75f, 1}, {0.25f, 0, 0.75f, 1}, {0.25f, 0, 0.75f, 1}}}},
    {{-1, 0.1f, 1, -0.33f, -1, -1}, {{{0, 0, 0.5f, 1}, {0, 0, 0.5f, 1}, {0, 0, 0.5f, 1}, {0, 0, 0.5f, 1}}}},
    {{-0.33f, 1, 0.33f, 0.33f, 0.1f, -0.33f},
     {{{0.4f, 0.3f, 0.6f, 0.65f}, {0.4f, 0.3f, 0.6f, 0.65f}, {0.4f, 0.3f, 0.6f, 0.66f}, {0.4f, 0.3f, 0.6f, 0.66f}}}},
    {{-0.33f, 1, -0.33f, 0.33f, 0.1f, -1},
     {{{0.15f, 0.7f, 0.85f, 1}, {0.15f, 0.7f, 0.85f, 1}, {0.15f, 0.7f, 0.85f, 1}, {0.15f, 0.7f, 0.85f, 1}}}},
    {{0.33f, 1, 1, 1, 0.1f, -1},
     {{{0.7f, 0.15f, 1, 0.85f}, {0.7f, 0.15f, 1, 0.85f}, {0.7f, 0.15f, 1, 0.85f}, {0.7f, 0.15f, 1, 0.85f}}}},
    {{-1, 1, 1, -0.33f, 0.1f, -1},
     {{{0, 0.15f, 0.3f, 0.85f}, {0, 0.15f, 0.3f, 0.85f}, {0, 0.15f, 0.3f, 0.85f}, {0, 0.15f, 0.3f, 0.85f}}}},
    {{0.39f, 1, 1, 1, 0.1f, 0.33f},
     {{{0.7f, 0, 1, 0.375f}, {0.79f, 0, 1, 0.375f}, {0.7f, 0, 1, 0.375f}, {0.79f, 0, 1, 0.375f}}}},
    {{0.13f, 1, 1, 0.39f, 0.1f, 0.33f},
     {{{0.6f, 0, 0.9f, 0.2f}, {0.56f, 0, 0.875f, 0.2f}, {0.6f, 0, 0.9f, 0.2f}, {0.56f, 0, 0.875f, 0.2f}}}},
    {{-0.13f, 1, 1, 0.13f, 0.1f, 0.33f},
     {{{0.35f, 0, 0.65f, 0.2f}, {0.36f, 0, 0.64f, 0.2f}, {0.35f, 0, 0.65f, 0.2f}, {0.36f, 0, 0.64f, 0.2f}}}},
    {{-0.39f, 1, 1, -0.13f, 0.1f, 0.33f},
     {{{0.1f, 0, 0.4f, 0.2f}, {0.125f, 0, 0.44f, 0.2f}, {0.1f, 0, 0.4f, 0.2f}, {0.125f, 0, 0.44f, 0.2f}}}},
    {{-1, 1, 1, -0.39f, 0.1f, 0.33f},
     {{{0, 0, 0.3f, 0.375f}, {0, 0, 0.2f, 0.375f}, {0, 0, 0.3f, 0.375f}, {0, 0, 0.2f, 0.375f}}}},
}};

template <size_t N>
List<QirArea> MakeAreas(const std::array<AreaRow, N>& table, size_t column) {
    std::vector<QirArea> areas;
    areas.reserve(N);
    for (const AreaRow& row : table) {
        areas.push_back(MakeArea(row.screens[column], row.box));
    }
    return List<QirArea>(areas, FixedSize<QirArea>());
}

List<CaptureOption> MakeCaptureOptions() {
    const std::string& video = kDefaultPresetNames[0];
    const std::string& games = kDefaultPresetNames[1];
    const std::vector<CaptureOption> options = {
        CaptureOption(video, 0u, 1u, MakeAreas(kTableA, 0)),
        CaptureOption(video, 0u, 3u, MakeAreas(kTableA, 1)),
        CaptureOption(games, 1u, 1u, MakeAreas(kTableA, 2)),
        CaptureOption(games, 1u, 3u, MakeAreas(kTableA, 3)),
        CaptureOption("First Person Shooter", 1u, 1u, MakeAreas(kTableB, 0)),
        CaptureOption("First Person Shooter", 1u, 3u, MakeAreas(kTableB, 1)),
        CaptureOption("MMORPG", 1u, 1u, MakeAreas(kTableB, 2)),
        CaptureOption("MMORPG", 1u, 3u, MakeAreas(kTableB, 3)),
    };
    return List<CaptureOption>(options, FixedSize<CaptureOption>());
}

List<Scalar<unsigned int>> MakeUnsignedList(const std::vector<unsigned int>& values,
                                            const Validator<std::vector<Scalar<unsigned int>>>& validator) {
    std::vector<Scalar<unsigned int>> elements;
    for (unsigned int value : values) {
        elements.emplace_back(value, NoValidation<unsigned int>());
    }
    return List<Scalar<unsigned int>>(elements, validator);
}

// ---- App records ----

PrivateAppConfig::Shortcuts MakeShortcuts() {
    static const std::array<const char*, 9> names = {
        "Turn on / off Light Sync", "Switch to movie mode", "Switch to music mode",
        "Switch to game mode",      "Increase brightness",  "Decrease brightness",
        "Manual capture area",      "Reset capture area",   "Turn on / off lights"};
    std::vector<Shortcut> shortcuts;
    for (const char* name : names) {
        shortcuts.emplace_back(name, MakeUnsignedList({0u, 0u, 0u}, FixedSize<Scalar<unsigned int>>()));
    }
    return PrivateAppConfig::Shortcuts(shortcuts, FixedSize<Shortcut>());
}

// The left quarter, the middle half and the right quarter of the screen, each over the room's
// full height and depth; the alternate middle area covers the whole width of the room.
List<QirArea> MakeExplosionAreas(float middleX0, float middleX1) {
    const std::vector<QirArea> areas = {
        MakeArea({0, 0, 0.25f, 1}, {-1, 1, 1, -0.3f, -1, -1}),
        MakeArea({0.25f, 0, 0.75f, 1}, {middleX0, 1, 1, middleX1, -1, -1}),
        MakeArea({0.75f, 0, 1, 1}, {0.3f, 1, 1, 1, -1, -1}),
    };
    return List<QirArea>(areas, FixedSize<QirArea>());
}

AI MakeAI() {
    const List<QirArea> areas = MakeExplosionAreas(-0.5f, 0.5f);
    const List<QirArea> alternateAreas = MakeExplosionAreas(-1.0f, 1.0f);
    const std::vector<AIExplosion> tunings = {
        AIExplosion(0.08f, 0.0f, 0.0f, 0.5f, 0.15f, areas, alternateAreas, 1, 0.02f, LogisticFunction(1, 1, 5), 0.5f,
                    0.85f, 0.4f),
        AIExplosion(0.05f, 0.0f, 0.0f, 1.0f, 0.5f, areas, alternateAreas, 1, 0.0f, LogisticFunction(1, 1, 5), 0.6f,
                    0.85f, 0.41f),
    };
    const AI::Explosions explosions(tunings, FixedSize<AIExplosion>());
    return AI(/*detectGameEventsEnabled*/ false, /*model*/ "", /*preferedAdapter*/ 0u, /*effectIntensity*/ 0u,
              /*mapping*/ "", /*effectUseAverage*/ true, /*detectFPS*/ 20u, explosions);
}

Feedback MakeFeedback() {
    const std::vector<Scalar<bool>> shown(3, Scalar<bool>(false, NoValidation<bool>()));
    return Feedback("", MakeUnsignedList({0u, 0u, 0u}, FixedSize<Scalar<unsigned int>>()),
                    List<Scalar<bool>>(shown, FixedSize<Scalar<bool>>()), false);
}

}  // namespace

const std::string& GetDefaultPresetName(unsigned int index) {
    return kDefaultPresetNames[index < kDefaultPresetNames.size() ? index : 0];
}

CoreConfig CreateDefaultCoreConfig() {
    const VideoConfig video = MakeVideoConfig(1.0f,
                                              MakeVideoPresets({{{"Subtle", 5u, 0.15f, 0.005f},
                                                                 {"Moderate", 2u, 0.3f, 0.025f},
                                                                 {"High", 1u, 0.5f, 0.07f},
                                                                 {"Intense", 0u, 0.5f, 0.5f}}}),
                                              1u, kDefaultPresetNames[0]);
    const VideoConfig games = MakeVideoConfig(0.85f,
                                              MakeVideoPresets({{{"Subtle", 0u, 0.3f, 0.005f},
                                                                 {"Moderate", 0u, 0.3f, 0.025f},
                                                                 {"High", 0u, 0.5f, 0.07f},
                                                                 {"Intense", 0u, 0.5f, 0.5f}}}),
                                              2u, kDefaultPresetNames[1]);
    const AppMode appMode("Video", video, games, MakeMusicConfig());
    const BlackBarDetector blackBarDetector(200u, 9u, 0.4f, 0.6f, 0.4f, 0.6f, 0.23f);
    const List<CaptureOption> captureOptions = MakeCaptureOptions();
    const List<Scalar<unsigned int>> trimeanMaxSamples =
        MakeUnsignedList({1000u, 2500u, 5000u}, FixedSize<Scalar<unsigned int>>());
    const List<EntertainmentGroup> entertainmentGroups;

    return CoreConfig(/*useOpenCL*/ false, /*automaticDisplay*/ true, /*useSimulator*/ false,
                      /*wasUsingSimulator*/ false, /*simulatorUseVornV2*/ true, /*interpolationFPS*/ 60.0f,
                      /*loggingEnabled*/ false, appMode, trimeanMaxSamples, /*trimeanSamplesDefault*/ 2u,
                      /*blackThreshold*/ 1u, /*desaturationFloor*/ 3u, /*desaturationCeiling*/ 20u,
                      /*darknessThreshold*/ 25u, /*darkSmoothingAlphaLFloor*/ 0.005f,
                      /*darkSmoothingAlphaLCeiling*/ 0.01f, /*darkSmoothingAlphaABFloor*/ 0.01f,
                      /*darkSmoothingAlphaABCeiling*/ 0.03f, /*syncDelay*/ 0u, /*downsizeCapture*/ true,
                      /*automaticAudioDevice*/ true, /*preferredAudioDevice*/ "", /*screenCaptureIsAsync*/ false,
                      /*screenCaptureMode*/ 0u, blackBarDetector, captureOptions, entertainmentGroups);
}

AppConfig CreateDefaultAppConfig() {
    const PrivateAppConfig::Shortcuts shortcuts = MakeShortcuts();
    const AI ai = MakeAI();
    const PrivateAppConfig::Strings preferredMonitor;
    const PrivateAppConfig::Unsigneds pollingInterval =
        MakeUnsignedList({61u, 31u, 16u}, FixedContent<Scalar<unsigned int>>());
    const PrivateAppConfig::Messages notificationHistory;
    const Feedback feedback = MakeFeedback();
    const PrivateAppConfig::TrackingGames trackingGames;
    const TrackingProcess lastSyncGame;
    const Coord2DI appPos(INT_MIN, INT_MIN);
    const PrivateAppConfig::SceneSequences sceneSequences;

    return AppConfig(/*agreement*/ false, /*showSplash*/ 3000u, /*reconnect*/ 30000u, /*language*/ -1,
                     /*razerIntegration*/ false, /*showFirstTimeNotifTray*/ true, /*notificationEnabled*/ true,
                     /*startSyncAtStartup*/ false, /*syncStartupMode*/ 3u, /*productsAndServicesEnabled*/ false,
                     /*tipsAndRecommendationsEnabled*/ false, /*autoAddGamesToSync*/ false, /*appScale*/ 1.0f,
                     preferredMonitor, /*autoStartSuggestion*/ true, /*autoStartCorvaneSuggestion*/ true,
                     /*lastSyncMode*/ 2u, /*developerMode*/ false, /*turnOnLightsAtStartup*/ false,
                     /*turnOffLightsAtShutdown*/ false, /*startupScene*/ -1, pollingInterval, shortcuts,
                     notificationHistory, feedback, trackingGames, lastSyncGame, appPos, /*betaUser*/ false,
                     sceneSequences, /*closeButtonTerminate*/ false, /*corsairIntegration*/ false,
                     /*publicControlEnabled*/ false, /*publicControlPort*/ 24851u, ai);
}

std::shared_ptr<Configuration> CreateDefaultConfiguration() {
    return CreateDefaultConfiguration(Platform::AppDataFolder());
}

std::shared_ptr<Configuration> CreateDefaultConfiguration(const std::string& dataFolder) {
    return std::make_shared<Configuration>(CreateDefaultCoreConfig(), CreateDefaultAppConfig(), "config.json", ".cfg",
                                           true, dataFolder);
}

}  // namespace Corvane::Config
