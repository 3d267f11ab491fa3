#include "Source/Light/Sync/GraphicsSyncSettings.h"

#include "Source/Config/CoreConfig.h"
#include "Source/Config/ICoreConfigProvider.h"
#include "Source/Platform/Folders.h"
#include "qirstream/effects/AreaEffect.h"
#include "qirstream/model/CuboidArea.h"

#include <algorithm>
#include <cmath>

namespace Qir {

GraphicsSyncSettings::GraphicsSyncSettings(std::shared_ptr<Core::Config::ICoreConfigProvider> configuration)
    : mConfiguration(std::move(configuration)) {}

std::string GraphicsSyncSettings::DebugFile() const {
    if (!mConfiguration->GetCoreConfig().GetTrimeanDebugOutputValues()) {
        return {};
    }
    return Util::GetAppDataFolder() + "/" + "TrimeanOutput.json";
}

// Loop rates outside 1..120 would make the period infinite or the sleep meaningless.
float GraphicsSyncSettings::LoopRate() const {
    const float rate = mConfiguration->GetCoreConfig().GetInterpolationFPS();
    return std::isfinite(rate) ? std::clamp(rate, 1.0f, 120.0f) : 60.0f;
}

double GraphicsSyncSettings::BlackThreshold() const {
    return static_cast<double>(mConfiguration->GetCoreConfig().GetBlackThreshold()) / 255.0;
}

std::int32_t GraphicsSyncSettings::SyncDelay() const {
    return static_cast<std::int32_t>(mConfiguration->GetCoreConfig().GetSyncDelay());
}

std::uint32_t GraphicsSyncSettings::DarknessThreshold() const {
    return mConfiguration->GetCoreConfig().GetDarknessThreshold();
}

DarkColorTables GraphicsSyncSettings::DarkTables() const {
    const auto& core = mConfiguration->GetCoreConfig();
    return DarkColorTables::Build(core.GetDesaturationFloor(), core.GetDesaturationCeiling(),
                                  core.GetDarkSmoothingAlphaLFloor(), core.GetDarkSmoothingAlphaLCeiling(),
                                  core.GetDarkSmoothingAlphaABFloor(), core.GetDarkSmoothingAlphaABCeiling());
}

std::string GraphicsSyncSettings::DefaultMode() const {
    return mConfiguration->GetCoreConfig().GetAppMode().GetDefault();
}

std::vector<GraphicsLightSynchronizer::CaptureArea> GraphicsSyncSettings::CaptureAreas(
    std::int32_t delayCapacity) const {
    using CaptureArea = GraphicsLightSynchronizer::CaptureArea;
    std::vector<CaptureArea> captureAreas;
    const auto& options = mConfiguration->GetCoreConfig().GetCaptureOptions();
    for (std::size_t i = 0; i < options.Size(); ++i) {
        const auto& entry = options[i];
        CaptureArea option;
        option.name = entry.GetName();
        option.type = static_cast<std::int32_t>(entry.GetType());
        option.screenCount = static_cast<std::int32_t>(entry.GetScreenCount());
        const auto& areas = entry.GetAreas();
        for (std::size_t a = 0; a < areas.Size(); ++a) {
            const auto& screen = areas[a].GetScreenPos();
            option.areas.emplace_back(
                Graphics::AreaRect{screen.GetX0(), screen.GetY0(), screen.GetX1(), screen.GetY1()});
            const auto& box = areas[a].GetQirArea();
            auto effect = std::make_shared<CaptureArea::Effect>();
            effect->areaEffect = std::make_shared<qirstream::AreaEffect>("background", 0, false);
            effect->areaEffect->SetArea(
                qirstream::CuboidArea(qirstream::Location(box.GetX0(), box.GetY0(), box.GetZ0()),
                                      qirstream::Location(box.GetX1(), box.GetY1(), box.GetZ1()), "", false));
            effect->delayLine.Resize(delayCapacity);
            option.effects.push_back(effect);
        }
        captureAreas.push_back(std::move(option));
    }
    return captureAreas;
}

std::uint32_t GraphicsSyncSettings::CaptureOptionCount() const {
    return static_cast<std::uint32_t>(mConfiguration->GetCoreConfig().GetCaptureOptions().Size());
}

GraphicsLightSynchronizer::ModeSettings GraphicsSyncSettings::Mode(const std::string& mode,
                                                                   std::string& captureOption) const {
    const Core::Config::VideoConfig& section = Section(mode);
    GraphicsLightSynchronizer::ModeSettings settings;
    settings.withAudio = section.GetWithAudio();
    const auto& presets = section.GetPresets();
    for (std::size_t i = 0; i < std::min<std::size_t>(presets.Size(), settings.presets.size()); ++i) {
        settings.presets[i] = {presets[i].GetAlpha_AB(), presets[i].GetAlpha_L(),
                               static_cast<std::uint8_t>(presets[i].GetColorsCompareTreshold())};
    }
    settings.trimeanOptions.useRandomSampling = section.GetUseRandomSampling();
    settings.trimeanOptions.async = true;
    settings.audioMinBrightness = section.GetAudioMinBrightness();
    settings.audioMaxBrightness = section.GetAudioMaxBrightness();
    settings.audioLocalization = section.GetAudioLocalization();
    settings.audioFluxThreshold = section.GetAudioFluxThreshold();
    auto& audio = settings.audioOptions;
    audio.lowLevel = section.GetAudioMinBrightness();
    audio.highLevel = section.GetAudioMaxBrightness();
    audio.noAudioResetMs = section.GetAudioNoAudioDurationReset();
    audio.silenceDurationMs = section.GetAudioSilenceDuration();
    audio.silenceDecay = section.GetAudioSilenceDecayUltimateEnergy();
    audio.decayTargetFactor = section.GetAudioUltimateDecayTargetThreshold();
    audio.smoothingAlpha = section.GetAudioUltimateAlpha();
    audio.vocalRemoval = section.GetVocalRemoval();
    audio.localisation = section.GetAudioLocalization();
    audio.fluxThreshold = section.GetAudioFluxThreshold();
    settings.backgroundLighting = section.GetBackgroundLighting();
    settings.gamutCorrection = static_cast<std::int32_t>(section.GetGamutCorrection());
    captureOption = section.GetCaptureOption();
    return settings;
}

unsigned GraphicsSyncSettings::DefaultPreset(const std::string& mode) const {
    return Section(mode).GetDefault();
}

std::size_t GraphicsSyncSettings::PresetCount(const std::string& mode) const {
    return Section(mode).GetPresets().Size();
}

void GraphicsSyncSettings::SetDefaultPreset(const std::string& mode, unsigned preset) {
    Section(mode).SetDefault(preset);
}

void GraphicsSyncSettings::SetWithAudio(const std::string& mode, bool withAudio) {
    Section(mode).SetWithAudio(withAudio);
}

void GraphicsSyncSettings::SetBackgroundLighting(const std::string& mode, bool on) {
    Section(mode).SetBackgroundLighting(on);
}

void GraphicsSyncSettings::SetSyncDelay(unsigned delay) {
    mConfiguration->GetCoreConfig().SetSyncDelay(delay);
}

Core::Config::VideoConfig& GraphicsSyncSettings::Section(const std::string& mode) const {
    auto& appMode = mConfiguration->GetCoreConfig().GetAppMode();
    return mode == kVideo ? appMode.GetVideo() : appMode.GetGames();
}

}  // namespace Qir
