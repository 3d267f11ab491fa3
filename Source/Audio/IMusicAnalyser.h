#pragma once

#include "Source/Audio/AudioTypes.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace Audio {

// Settings of the music analyser, filled from the music section of the configuration.
struct MusicAnalyserOptions {
    float ExpansionMax = 1.25f;
    float MinorEventThresholdScaleMin = 1.5f;
    float MinorEventThresholdScaleMax = 1.05f;
    float MajorEventThresholdScaleMin = 1.5f;
    float MajorEventThresholdScaleMax = 1.2f;
    float MinorEventThresholdAlphaUp = 1.0f;
    float MinorEventThresholdAlphaDown = 0.02f;
    float MajorEventThresholdAlphaDown = 0.003333f;
    std::uint32_t MajorEventThresholdAlphaUpReductionTime = 120000;
    float MajorEventThresholdAlphaUpScaleMin = 0.2f;
    float MajorEventThresholdAlphaUpScaleMax = 0.025f;
    float VolumeNormalizationAlphaDown = 0.001f;
    float BassScaleMinBassModMin = 0.25f;
    float BassScaleMaxBassModMin = 1.25f;
    float BassScaleMinBassModMax = 0.1f;
    float BassScaleMaxBassModMax = 5.0f;
    float AnchorPitch = 130.0f;
    float MinFF = 40.0f;
    float MaxFF = 90.0f;
    float FFCompressionThreshold = 0.4f;
    float FFCompressionAlphaUp = 0.001f;
    float FFCompressionAlphaDown = 0.99f;
    float BPFGain = 1.0f;
    float LHPFQScaler = 1.0f;
    float BPFQScaler = 1.0f;
    std::uint32_t LPFPeakValueHistorySize = 1;
    bool UseLAB = false;
};

// Per-block values taken from the current music preset.
struct MusicAnalyserParams {
    float ExpansionMin = 0.0f;
    float BassModLevel = 0.5f;
    float ChannelAlphaUp = 0.15f;
    float ChannelAlphaDown = 0.15f;
    float ChannelShuffleAlpha = 0.02f;
    float Alpha_LAB = 0.0f;
    float OutputGain = 1.0f;
    float MaxBassModLevel = 1.0f;
    std::uint32_t ShuffleDelay = 0;
};

class IMusicAnalyserDebugger {
public:
    virtual ~IMusicAnalyserDebugger() = default;
    virtual void OnAnalyserSettings(float minFF, float maxFF, float anchorPitch, double bufferDurationMs) = 0;
    virtual void OnBandSignals(const std::vector<std::unique_ptr<float[]>>& bands, std::uint32_t n) = 0;
    virtual void OnBandLevels(const std::vector<float>& levels, float bassFactor) = 0;
    virtual void OnChannelOutput(std::uint32_t channels, const std::vector<int>& currentMapping,
                                 const std::vector<int>& targetMapping, const std::vector<float>& smoothedLevels,
                                 const std::vector<float>& outputs, float peakFollower, float shuffleProgress,
                                 double workSeconds) = 0;
    virtual void OnPeakLevel(float rawPeak, float normalisedPeak) = 0;
    virtual void OnEvents(bool minor, bool major, float minorThreshold, float majorThreshold) = 0;
    virtual void OnColorRecords(const std::vector<std::array<float, 3>>& first,
                                const std::vector<std::array<float, 3>>& second) = 0;
    virtual void OnBandFrequencies(const std::vector<float>& centres) = 0;
};

// Turns 512-frame blocks into one output level per light channel and minor/major music events.
class IMusicAnalyser {
public:
    virtual ~IMusicAnalyser() = default;
    virtual void SetAudioInfo(const AudioInfo& info, bool force) = 0;
    virtual void Analyse(const AudioData& buffer, const MusicAnalyserParams& params, std::uint32_t channels,
                         bool& minor, bool& major, std::vector<float>& outputs) = 0;
    virtual void SetDebugger(std::weak_ptr<IMusicAnalyserDebugger> debugger) = 0;
    virtual void SetOptions(const MusicAnalyserOptions& options) = 0;
    virtual void Reset() = 0;
    virtual std::uint32_t GetBlockSize() const = 0;
};

}  // namespace Audio
