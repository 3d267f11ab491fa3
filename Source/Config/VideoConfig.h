#pragma once

#include "Source/Config/List.h"
#include "Source/Config/VideoPreset.h"

namespace Core::Config {

// The settings of the video or the games mode: presets, the preset in use, the capture layout by
// name, the gamut correction and the audio assistance.
class VideoConfig : public Section {
public:
    VideoConfig(bool useRandomSampling, bool withAudio, bool backgroundLighting, bool vocalRemoval,
                bool audioLocalization, float audioMinBrightness, float audioMaxBrightness,
                unsigned int audioNoAudioDurationReset, unsigned int audioSilenceDuration,
                float audioSilenceDecayUltimateEnergy, float audioUltimateDecayTargetThreshold,
                float audioUltimateAlpha, float audioFluxThreshold, const List<VideoPreset>& presets,
                unsigned int defaultPreset, unsigned int gamutCorrection, const std::string& captureOption);

    std::unique_ptr<Field> Clone() const override { return std::make_unique<VideoConfig>(*this); }
    // Also requires the preset index to name an existing preset.
    bool Validate() const override;
    void ValidateOrReset() override;

    CORVANE_CONFIG_ACCESSORS(bool, UseRandomSampling)
    CORVANE_CONFIG_ACCESSORS(bool, WithAudio)
    CORVANE_CONFIG_ACCESSORS(float, AudioMinBrightness)
    CORVANE_CONFIG_ACCESSORS(float, AudioMaxBrightness)
    CORVANE_CONFIG_ACCESSORS(unsigned int, AudioNoAudioDurationReset)
    CORVANE_CONFIG_ACCESSORS(unsigned int, AudioSilenceDuration)
    CORVANE_CONFIG_ACCESSORS(float, AudioSilenceDecayUltimateEnergy)
    CORVANE_CONFIG_ACCESSORS(float, AudioUltimateDecayTargetThreshold)
    CORVANE_CONFIG_ACCESSORS(float, AudioUltimateAlpha)
    CORVANE_CONFIG_ACCESSORS(float, AudioFluxThreshold)
    CORVANE_CONFIG_ACCESSORS(bool, BackgroundLighting)
    CORVANE_CONFIG_ACCESSORS(bool, VocalRemoval)
    CORVANE_CONFIG_ACCESSORS(bool, AudioLocalization)
    CORVANE_CONFIG_ACCESSORS(unsigned int, Default)
    CORVANE_CONFIG_ACCESSORS(unsigned int, GamutCorrection)
    CORVANE_CONFIG_ACCESSORS(std::string, CaptureOption)

    List<VideoPreset>& GetPresets() { return GetChildAs<List<VideoPreset>>("Presets"); }
    const List<VideoPreset>& GetPresets() const { return GetChildAs<List<VideoPreset>>("Presets"); }
};

}  // namespace Core::Config
