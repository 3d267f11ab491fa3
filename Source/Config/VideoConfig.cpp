#include "Source/Config/VideoConfig.h"

namespace Core::Config {

VideoConfig::VideoConfig(bool useRandomSampling, bool withAudio, bool backgroundLighting, bool vocalRemoval,
                         bool audioLocalization, float audioMinBrightness, float audioMaxBrightness,
                         unsigned int audioNoAudioDurationReset, unsigned int audioSilenceDuration,
                         float audioSilenceDecayUltimateEnergy, float audioUltimateDecayTargetThreshold,
                         float audioUltimateAlpha, float audioFluxThreshold, const List<VideoPreset>& presets,
                         unsigned int defaultPreset, unsigned int gamutCorrection, const std::string& captureOption) {
    AddScalar<bool>("UseRandomSampling", useRandomSampling);
    AddScalar<bool>("WithAudio", withAudio);
    AddScalar<float>("AudioMinBrightness", audioMinBrightness);
    AddScalar<float>("AudioMaxBrightness", audioMaxBrightness);
    AddScalar<unsigned int>("AudioNoAudioDurationReset", audioNoAudioDurationReset);
    AddScalar<unsigned int>("AudioSilenceDuration", audioSilenceDuration);
    AddScalar<float>("AudioSilenceDecayUltimateEnergy", audioSilenceDecayUltimateEnergy);
    AddScalar<float>("AudioUltimateDecayTargetThreshold", audioUltimateDecayTargetThreshold);
    AddScalar<float>("AudioUltimateAlpha", audioUltimateAlpha);
    AddScalar<float>("AudioFluxThreshold", audioFluxThreshold);
    AddScalar<bool>("BackgroundLighting", backgroundLighting);
    AddScalar<bool>("VocalRemoval", vocalRemoval);
    AddScalar<bool>("AudioLocalization", audioLocalization);
    AddClone("Presets", presets);
    // An empty preset list leaves the index without a limit (unsigned wrap-around).
    const unsigned int lastPreset = static_cast<unsigned int>(presets.Size()) - 1u;
    AddScalar<unsigned int>("Default", defaultPreset, Maximum<unsigned int>(lastPreset));
    AddScalar<std::string>("CaptureOption", captureOption);
    AddScalar<unsigned int>("GamutCorrection", gamutCorrection, Between<unsigned int>(0, 2));
}

bool VideoConfig::Validate() const {
    return Section::Validate() && GetDefault() < GetPresets().Size();
}

void VideoConfig::ValidateOrReset() {
    Section::ValidateOrReset();
    if (GetDefault() >= GetPresets().Size()) {
        ResetDefault();
    }
}

}  // namespace Core::Config
