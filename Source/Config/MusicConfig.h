#pragma once

#include "Source/Config/List.h"
#include "Source/Config/MusicPreset.h"
#include "Source/Config/Palette.h"

namespace Core::Config {

// The music mode: its presets, the user's palettes and the tuning of the music analysis.
class MusicConfig : public Section {
public:
    // The light control offers these built-in palettes before the entries of "Palettes";
    // "DefaultPalette" indexes the whole sequence.
    static constexpr unsigned int kBuiltInPaletteCount = 5;

    MusicConfig(const List<MusicPreset>& presets, unsigned int defaultPreset, float minorEventThresholdScaleMin,
                float minorEventThresholdScaleMax, float majorEventThresholdScaleMin, float majorEventThresholdScaleMax,
                float minorEventThresholdAlphaUp, float minorEventThresholdAlphaDown,
                float majorEventThresholdAlphaDown, unsigned int majorEventThresholdAlphaUpReductionTime,
                float majorEventThresholdAlphaUpScaleMin, float majorEventThresholdAlphaUpScaleMax, float expansionMax,
                float volumeNormalizationAlphaDown, float bassScaleMinBassModMin, float bassScaleMaxBassModMin,
                float bassScaleMinBassModMax, float bassScaleMaxBassModMax, bool useLAB, unsigned int anchorPitch,
                unsigned int minFF, unsigned int maxFF, float ffCompressionThreshold, float ffCompressionAlphaUp,
                float ffCompressionAlphaDown, float bpfGain, float lhpfQScaler, float bpfQScaler,
                unsigned int lpfPeakValueHistorySize, unsigned int maxChannelCount, const List<Palette>& palettes,
                unsigned int defaultPalette);

    std::unique_ptr<Field> Clone() const override { return std::make_unique<MusicConfig>(*this); }
    bool Validate() const override;
    void ValidateOrReset() override;
    // After a version change the tuning and presets are this version's, while the palettes, the
    // chosen palette, the chosen preset and the channel limit stay the file's.
    void FromJson(const JsonDocument& document, const JsonValue& value, const std::string& fileVersion,
                  const std::string& programVersion) override;

    // "DefaultPalette" as an index over the built-in palettes followed by "Palettes"; 0 when it
    // points past them (a palette was deleted or the file was edited).
    unsigned int GetBoundedDefaultPalette() const;

    CORVANE_CONFIG_ACCESSORS(unsigned int, Default)
    CORVANE_CONFIG_ACCESSORS(float, MinorEventThresholdScaleMin)
    CORVANE_CONFIG_ACCESSORS(float, MinorEventThresholdScaleMax)
    CORVANE_CONFIG_ACCESSORS(float, MajorEventThresholdScaleMin)
    CORVANE_CONFIG_ACCESSORS(float, MajorEventThresholdScaleMax)
    CORVANE_CONFIG_ACCESSORS(float, MinorEventThresholdAlphaUp)
    CORVANE_CONFIG_ACCESSORS(float, MinorEventThresholdAlphaDown)
    CORVANE_CONFIG_ACCESSORS(float, MajorEventThresholdAlphaDown)
    CORVANE_CONFIG_ACCESSORS(unsigned int, MajorEventThresholdAlphaUpReductionTime)
    CORVANE_CONFIG_ACCESSORS(float, MajorEventThresholdAlphaUpScaleMin)
    CORVANE_CONFIG_ACCESSORS(float, MajorEventThresholdAlphaUpScaleMax)
    CORVANE_CONFIG_ACCESSORS(float, ExpansionMax)
    CORVANE_CONFIG_ACCESSORS(float, VolumeNormalizationAlphaDown)
    CORVANE_CONFIG_ACCESSORS(float, BassScaleMinBassModMin)
    CORVANE_CONFIG_ACCESSORS(float, BassScaleMaxBassModMin)
    CORVANE_CONFIG_ACCESSORS(float, BassScaleMinBassModMax)
    CORVANE_CONFIG_ACCESSORS(float, BassScaleMaxBassModMax)
    CORVANE_CONFIG_ACCESSORS(bool, UseLAB)
    CORVANE_CONFIG_ACCESSORS(unsigned int, AnchorPitch)
    CORVANE_CONFIG_ACCESSORS(unsigned int, MinFF)
    CORVANE_CONFIG_ACCESSORS(unsigned int, MaxFF)
    CORVANE_CONFIG_ACCESSORS(float, FFCompressionThreshold)
    CORVANE_CONFIG_ACCESSORS(float, FFCompressionAlphaUp)
    CORVANE_CONFIG_ACCESSORS(float, FFCompressionAlphaDown)
    CORVANE_CONFIG_ACCESSORS(float, BPFGain)
    CORVANE_CONFIG_ACCESSORS(float, LHPFQScaler)
    CORVANE_CONFIG_ACCESSORS(float, BPFQScaler)
    CORVANE_CONFIG_ACCESSORS(unsigned int, LPFPeakValueHistorySize)
    CORVANE_CONFIG_ACCESSORS(unsigned int, MaxChannelCount)
    CORVANE_CONFIG_ACCESSORS(unsigned int, DefaultPalette)

    List<MusicPreset>& GetPresets() { return GetChildAs<List<MusicPreset>>("Presets"); }
    const List<MusicPreset>& GetPresets() const { return GetChildAs<List<MusicPreset>>("Presets"); }
    List<Palette>& GetPalettes() { return GetChildAs<List<Palette>>("Palettes"); }
    const List<Palette>& GetPalettes() const { return GetChildAs<List<Palette>>("Palettes"); }

private:
    bool DefaultPaletteInRange() const;
    void RestoreUserChoicesAfterVersionChange(const std::string& fileVersion);
};

}  // namespace Core::Config
