#include "Source/Config/MusicConfig.h"

#include "Source/Config/LoadReport.h"

namespace Core::Config {

MusicConfig::MusicConfig(const List<MusicPreset>& presets, unsigned int defaultPreset,
                         float minorEventThresholdScaleMin, float minorEventThresholdScaleMax,
                         float majorEventThresholdScaleMin, float majorEventThresholdScaleMax,
                         float minorEventThresholdAlphaUp, float minorEventThresholdAlphaDown,
                         float majorEventThresholdAlphaDown, unsigned int majorEventThresholdAlphaUpReductionTime,
                         float majorEventThresholdAlphaUpScaleMin, float majorEventThresholdAlphaUpScaleMax,
                         float expansionMax, float volumeNormalizationAlphaDown, float bassScaleMinBassModMin,
                         float bassScaleMaxBassModMin, float bassScaleMinBassModMax, float bassScaleMaxBassModMax,
                         bool useLAB, unsigned int anchorPitch, unsigned int minFF, unsigned int maxFF,
                         float ffCompressionThreshold, float ffCompressionAlphaUp, float ffCompressionAlphaDown,
                         float bpfGain, float lhpfQScaler, float bpfQScaler, unsigned int lpfPeakValueHistorySize,
                         unsigned int maxChannelCount, const List<Palette>& palettes, unsigned int defaultPalette) {
    // Bounds taken from the constructor's arguments in unsigned arithmetic: an empty list leaves its
    // index without a limit.
    const unsigned int lastPreset = static_cast<unsigned int>(presets.Size()) - 1u;
    const unsigned int lastPalette = static_cast<unsigned int>(palettes.Size()) - 1u;

    AddClone("Presets", presets);
    AddScalar<unsigned int>("Default", defaultPreset, Maximum<unsigned int>(lastPreset));
    AddScalar<float>("MinorEventThresholdScaleMin", minorEventThresholdScaleMin, Positive());
    AddScalar<float>("MinorEventThresholdScaleMax", minorEventThresholdScaleMax, Positive());
    AddScalar<float>("MajorEventThresholdScaleMin", majorEventThresholdScaleMin, Positive());
    AddScalar<float>("MajorEventThresholdScaleMax", majorEventThresholdScaleMax, Positive());
    AddScalar<float>("MinorEventThresholdAlphaUp", minorEventThresholdAlphaUp, ZeroToOne());
    AddScalar<float>("MinorEventThresholdAlphaDown", minorEventThresholdAlphaDown, ZeroToOne());
    AddScalar<float>("MajorEventThresholdAlphaDown", majorEventThresholdAlphaDown, ZeroToOne());
    AddScalar<unsigned int>("MajorEventThresholdAlphaUpReductionTime", majorEventThresholdAlphaUpReductionTime,
                            Between<unsigned int>(0u, 4294967295u));
    AddScalar<float>("MajorEventThresholdAlphaUpScaleMin", majorEventThresholdAlphaUpScaleMin, ZeroToOne());
    AddScalar<float>("MajorEventThresholdAlphaUpScaleMax", majorEventThresholdAlphaUpScaleMax, ZeroToOne());
    AddScalar<float>("ExpansionMax", expansionMax, ZeroToMax());
    AddScalar<float>("VolumeNormalizationAlphaDown", volumeNormalizationAlphaDown, ZeroToOne());
    AddScalar<float>("BassScaleMinBassModMin", bassScaleMinBassModMin);
    AddScalar<float>("BassScaleMaxBassModMin", bassScaleMaxBassModMin);
    AddScalar<float>("BassScaleMinBassModMax", bassScaleMinBassModMax);
    AddScalar<float>("BassScaleMaxBassModMax", bassScaleMaxBassModMax);
    AddScalar<bool>("UseLAB", useLAB);
    AddScalar<unsigned int>("AnchorPitch", anchorPitch, BetweenSigned(1, 143));
    AddScalar<unsigned int>("MinFF", minFF, Between<unsigned int>(0u, anchorPitch - 1u));
    AddScalar<unsigned int>("MaxFF", maxFF, Between<unsigned int>(minFF + 1u, anchorPitch));
    AddScalar<float>("FFCompressionThreshold", ffCompressionThreshold, ZeroToOne());
    AddScalar<float>("FFCompressionAlphaUp", ffCompressionAlphaUp, ZeroToOne());
    AddScalar<float>("FFCompressionAlphaDown", ffCompressionAlphaDown, ZeroToOne());
    AddScalar<float>("BPFGain", bpfGain, ZeroToMax());
    AddScalar<float>("LHPFQScaler", lhpfQScaler, OneToMax());
    AddScalar<float>("BPFQScaler", bpfQScaler, OneToMax());
    AddScalar<unsigned int>("LPFPeakValueHistorySize", lpfPeakValueHistorySize, Between<unsigned int>(1u, 1000u));
    AddScalar<unsigned int>("MaxChannelCount", maxChannelCount, BetweenSigned(0, 10));
    AddClone("Palettes", palettes);
    AddScalar<unsigned int>("DefaultPalette", defaultPalette, Maximum<unsigned int>(lastPalette));
}

bool MusicConfig::DefaultPaletteInRange() const {
    return GetDefaultPalette() < kBuiltInPaletteCount + GetPalettes().Size();
}

unsigned int MusicConfig::GetBoundedDefaultPalette() const {
    return DefaultPaletteInRange() ? GetDefaultPalette() : 0u;
}

bool MusicConfig::Validate() const {
    return Section::Validate() && GetDefault() < GetPresets().Size() && DefaultPaletteInRange();
}

void MusicConfig::ValidateOrReset() {
    Section::ValidateOrReset();
    if (GetDefault() >= GetPresets().Size()) {
        ResetDefault();
    }
    if (!DefaultPaletteInRange()) {
        ResetDefaultPalette();
    }
}

void MusicConfig::FromJson(const JsonDocument& document, const JsonValue& value, const std::string& fileVersion,
                           const std::string& programVersion) {
    Section::FromJson(document, value, fileVersion, programVersion);

    List<Palette>& palettes = GetPalettes();
    if (palettes.Size() > 0 && palettes[0].GetPickerPositions().Size() == 0) {
        LoadReport::PathSegment segment("Palettes");
        LoadReport::Note("first palette has no picker positions, default palettes used");
        palettes.Reset();
    }

    if (VersionDiffers(fileVersion, programVersion)) {
        RestoreUserChoicesAfterVersionChange(fileVersion);
    }

    if (!DefaultPaletteInRange()) {
        LoadReport::PathSegment segment("DefaultPalette");
        LoadReport::Note("names no palette, default used");
        ResetDefaultPalette();
    }
}

void MusicConfig::RestoreUserChoicesAfterVersionChange(const std::string& fileVersion) {
    const unsigned int defaultPalette = GetDefaultPalette();
    const unsigned int defaultPreset = GetDefault();
    std::unique_ptr<Field> userPalettes = GetPalettes().Clone();
    const unsigned int maxChannelCount = GetMaxChannelCount();

    LoadReport::Note("written by version " + fileVersion + ", music tuning and presets of this version used");
    Reset();
    SetDefaultPalette(defaultPalette);
    SetDefault(defaultPreset);
    SetMaxChannelCount(maxChannelCount);
    AddChild("Palettes", std::move(userPalettes));
}

}  // namespace Core::Config
